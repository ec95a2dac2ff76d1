/*
 * Turns server text into memo text. MemoText turns CR LF into LF and drops one final break, then
 * BreakLongLines copies the text character by character and inserts a break once a line reaches
 * the limit.
 */
#include "app/memo_text.h"

namespace vx {

QString BreakLongLines(const QString& text, qsizetype maxChars) {
    if (maxChars < 1)
        maxChars = 1;
    QString out;
    out.reserve(text.size() + text.size() / maxChars + 1);
    qsizetype lineStart = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            out += c;
            lineStart = out.size();
            continue;
        }
        // Worked example with maxChars 8 and the line "aaaaaa bc": when 'c' arrives, indices 7
        // down to 6 are searched, the blank at 6 gives cut 7, and 'b' moves to the new line.
        if (out.size() - lineStart >= maxChars) {
            qsizetype cut = out.size();
            // Only the final quarter is searched, so the work per line stays bounded.
            for (qsizetype i = out.size() - 1;
                 i >= lineStart + maxChars - maxChars / 4 && i > lineStart; --i) {
                if (out[i] == QLatin1Char(' ')) {
                    cut = i + 1;
                    break;
                }
            }
            // With no blank found, a low surrogate takes its high half along to the next line.
            if (cut == out.size() && c.isLowSurrogate() && cut - 1 > lineStart)
                --cut; // the pair moves to the next line whole
            out.insert(cut, QLatin1Char('\n'));
            lineStart = cut + 1;
        }
        out += c;
    }
    return out;
}

QString MemoText(const std::string& crlfText) {
    QString text = QString::fromStdString(crlfText);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return BreakLongLines(text);
}

} // namespace vx
