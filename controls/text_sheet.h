#pragma once
// TTextfolie, the text sheet: lines shown as running text, word-wrapped, aligned, with the
// inline codes ^f bold, ^k italic, ^u underline, ^c highlight colour and ^p page end.
// Positions (Anfang, page starts) are 1-based in the lines joined with CR LF.
#include <QColor>
#include <QFont>
#include <QWidget>

#include "controls/line_list.h"
#include "controls/sheet_layout.h"

namespace vx {

class TTextfolie : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int Anfang READ Anfang WRITE setAnfang)
    Q_PROPERTY(QStringList Lines READ LinesText WRITE setLines)
    Q_PROPERTY(int LineHeight READ LineHeight WRITE setLineHeight)
    Q_PROPERTY(int Seite READ Seite WRITE setSeite)
    Q_PROPERTY(int TopDist READ TopDist WRITE setTopDist)
    Q_PROPERTY(int LeftDist READ LeftDist WRITE setLeftDist)
    Q_PROPERTY(int RightDist READ RightDist WRITE setRightDist)
    Q_PROPERTY(vx::TextAlign AlignText READ AlignText WRITE setAlignText)
    Q_PROPERTY(int HighLine READ HighLine WRITE setHighLine)
    Q_PROPERTY(QColor HighColor READ HighColor WRITE setHighColor)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE setWordWrap)
    Q_PROPERTY(QColor color READ color WRITE setColor)
    Q_PROPERTY(QColor fontColor READ fontColor WRITE setFontColor)

  public:
    explicit TTextfolie(QWidget* parent = nullptr);

    TLineList& Lines() { return lines_; }
    const TLineList& Lines() const { return lines_; }
    QStringList LinesText() const { return lines_.List(); }
    void setLines(const QStringList& lines) { lines_.Assign(lines); }

    int Anfang() const { return anfang_; }
    void setAnfang(int value); // below 1 becomes 1
    int LineHeight() const { return lineHeight_; }
    void setLineHeight(int value);
    int Seite() const { return seite_; }
    // Moves Anfang to the start of page N (or of the last page); requests no repaint.
    void setSeite(int n);
    int TopDist() const { return topDist_; }
    void setTopDist(int value);
    int LeftDist() const { return leftDist_; }
    void setLeftDist(int value);
    int RightDist() const { return rightDist_; }
    void setRightDist(int value);
    TextAlign AlignText() const { return align_; }
    void setAlignText(TextAlign value);
    int HighLine() const { return highLine_; } // stored only
    void setHighLine(int value);
    QColor HighColor() const { return highColor_; }
    void setHighColor(const QColor& value);
    bool WordWrap() const { return wordWrap_; }
    void setWordWrap(bool value);
    QColor color() const;
    void setColor(const QColor& value);
    QColor fontColor() const; // the font's colour, held in the palette
    void setFontColor(const QColor& value);

    // The font of the drawing surface: the default interface font (8 point) until the first
    // paint, afterwards the sheet's font as the last paint left it.
    QFont SurfaceFont() const { return surfaceFont_; }
    int SurfaceTextWidth(const QString& text) const;

    // The text the sheet shows: every line followed by CR LF.
    std::u32string JoinedText() const;
    // The page shown from Anfang on as plain text (see PlainSheetText): what a screen reader
    // reads as the sheet's name and text.
    QString PlainText() const;
    // After a change of the lines: repaint, and tell accessibility tools the name changed.
    void TextChanged();
    // The lines as the current properties lay them out (what paint draws).
    std::vector<PlacedLine> Layout() const;

  signals:
    void clicked();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    QFont StyledFont(const TextStyle& style) const;
    TextStyle FontStyle() const;
    void Changed();

    TLineList lines_;
    int anfang_ = 1;
    int lineHeight_;
    int seite_ = 1;
    int topDist_ = 0;
    int leftDist_ = 0;
    int rightDist_ = 0;
    TextAlign align_ = TextAlign::Left;
    int highLine_ = -1;
    QColor highColor_{255, 0, 0};
    bool wordWrap_ = true;
    QFont surfaceFont_;
};

} // namespace vx
