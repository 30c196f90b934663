#pragma once
// A group whose caption wraps onto more lines when its window is narrow. A group box keeps its
// title on one line and asks for the title's whole width, so one long title sets the width of the
// whole window; this group shows its caption as the first line inside its frame, word-wrapped.
#include <QGroupBox>

class QLabel;
class QVBoxLayout;

namespace vantorel {

class TWrapGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TWrapGroupBox(const QString &caption, QWidget *parent = nullptr);

    // The caption as shown (object name "GroupCaption", so the styles can colour it as a title).
    QLabel *CaptionLabel() const { return caption_; }
    // The group's column: the caption first, then what the caller adds.
    QVBoxLayout *Column() const { return column_; }

private:
    QLabel *caption_;
    QVBoxLayout *column_;
};

}  // namespace vantorel
