/*
 * Gives the group a column that starts with its caption label, bold and word-wrapped, so the
 * widgets the caller adds go below it.
 */
#include "widgets/WrapGroupBox.h"

#include "widgets/WindowSetup.h"

#include <QLabel>
#include <QVBoxLayout>

namespace vantorel {

TWrapGroupBox::TWrapGroupBox(const QString &caption, QWidget *parent)
    : QGroupBox(parent), caption_(NewLabel(QStringLiteral("GroupCaption"), caption, this)), column_(new QVBoxLayout(this))
{
    caption_->setWordWrap(true);
    QFont bold = caption_->font();
    bold.setBold(true);
    caption_->setFont(bold);
    column_->addWidget(caption_);
}

}  // namespace vantorel
