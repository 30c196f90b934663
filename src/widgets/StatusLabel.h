#pragma once
// A status line of a fixed height: room for a given number of lines whatever it says, so a long
// message never pushes the page above it (and the buttons at its end) out of the window. A text
// that needs more lines is cut at the end of the last one with "…"; its tool tip holds it whole.
// text() is the whole text.
#include <QLabel>
#include <QStringList>

namespace vantorel {

// The lines a text takes at most: the last one is cut with "…" when the text goes on past it.
struct TShownLines {
    QStringList lines;
    bool cut = false;
};

class TStatusLabel : public QLabel {
public:
    TStatusLabel(const QString &name, const QString &text, int lines, QWidget *parent);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    int heightForWidth(int width) const override;

    // The lines as the label shows them at its width; cut, the tool tip tells the text whole.
    TShownLines Shown() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    int Height() const;
    QRect TextBox() const;

    int lines_;
};

}  // namespace vantorel
