// Memo benchmark: the information page's way from a one-line reply to an idle window, for
// replies up to the 1 MiB cap of text replies. One round takes the reply bytes as received,
// turns them into the page's text (decoding, line ends, "<br>", the update line), puts it into
// a memo of the page's size and font, and waits until the window has painted and no event is
// pending; then it scrolls to the end and paints again.
//   bench_memo [--bytes N]... [--reps N] [--text words|word] [--unbroken BYTES]
// --text word: the line is one word without blanks (default: words with blanks).
// --unbroken also times the memo given the same line unbroken (before the line cutting), for
// a size small enough to finish; "time from reply to idle window" is the "idle" column.
#include "app/memo_text.h"
#include "app/update_reply.h"
#include "settings/encoding.h"
#include "transfer/body_limits.h"
#include "transfer/request_rules.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Round {
    double idleMs = 0;
    double endMs = 0;
};

// Processes everything pending, paints the window at once, and processes again.
void Settle(QWidget& window) {
    QCoreApplication::processEvents();
    window.repaint();
    QCoreApplication::processEvents();
}

Round Run(QWidget& window, QPlainTextEdit& memo, const std::string& reply, bool broken) {
    memo.setPlainText(QStringLiteral("---"));
    Settle(window);
    QElapsedTimer t;
    t.start();
    const vx::UpdateInfo info =
        vx::ParseUpdateInfo(vx::NormaliseLineBreaks(vx::DecodeHostText(reply)));
    if (broken) {
        memo.setPlainText(vx::MemoText(info.text));
    } else {
        QString text = QString::fromStdString(info.text);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        memo.setPlainText(text);
    }
    Settle(window);
    Round r;
    r.idleMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    t.restart();
    memo.verticalScrollBar()->setValue(memo.verticalScrollBar()->maximum());
    Settle(window);
    r.endMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    return r;
}

// A reply of exactly `bytes` bytes: the update line, then one line without a break, of words
// or (`blanks` false) of one endless word.
std::string OneLineReply(std::size_t bytes, bool blanks) {
    std::string reply = "u:x;y;z;4.6.0.3<br>";
    const std::string words =
        blanks ? "Neu: Diagramme, Berichte und schnellere Ablage. " : "xxxxxxxxxxxxxxxx";
    while (reply.size() < bytes)
        reply += words;
    reply.resize(bytes);
    return reply;
}

void Report(const char* what, std::size_t bytes, std::vector<Round> rounds) {
    auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    std::vector<double> idle, end;
    for (const Round& r : rounds) {
        idle.push_back(r.idleMs);
        end.push_back(r.endMs);
    }
    std::printf("%-9s %9zu bytes  idle median %8.1f ms  max %8.1f ms  scrolled to end %7.1f ms\n",
                what, bytes, median(idle), *std::max_element(idle.begin(), idle.end()),
                median(end));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<std::size_t> sizes;
    int reps = 5;
    std::size_t unbroken = 0;
    bool blanks = true;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string arg = argv[i];
        if (arg == "--bytes")
            sizes.push_back(std::strtoull(argv[i + 1], nullptr, 10));
        else if (arg == "--reps")
            reps = std::max(1, std::atoi(argv[i + 1]));
        else if (arg == "--unbroken")
            unbroken = std::strtoull(argv[i + 1], nullptr, 10);
        else if (arg == "--text")
            blanks = std::string(argv[i + 1]) != "word";
    }
    if (sizes.empty())
        sizes = {64 * 1024, 256 * 1024, vx::kMaxTextReply};

    // The information page's memo: 453 x 121 pixels, Arial at 13 pixels, read-only.
    QWidget window;
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(13);
    window.setFont(font);
    window.resize(612, 377);
    QPlainTextEdit memo(&window);
    memo.setGeometry(4, 156, 453, 121);
    memo.setReadOnly(true);
    window.show();
    Settle(window);

    for (const std::size_t bytes : sizes) {
        const std::string reply = OneLineReply(bytes, blanks);
        std::vector<Round> rounds;
        for (int r = 0; r < reps; ++r)
            rounds.push_back(Run(window, memo, reply, true));
        Report("broken", bytes, rounds);
    }
    if (unbroken > 0)
        Report("unbroken", unbroken, {Run(window, memo, OneLineReply(unbroken, blanks), false)});
    return 0;
}
