// ctest-labels: gui
// A check box with a long caption in a narrow column: the caption wraps inside the column, the
// box grows in height to hold every line, and a click on any line toggles it.
#include "widgets/Language.h"
#include "widgets/WrapCheckBox.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QStyleOptionButton>
#include <QTest>

using namespace vantorel;

class TestWrapCheckBox : public QObject {
    Q_OBJECT

private slots:
    void narrowColumnWrapsTheCaption()
    {
        QWidget page;
        auto *grid = new QGridLayout(&page);
        auto *box = new TWrapCheckBox(QStringLiteral("Turn OFF if max Cell Volt. >"), &page);
        grid->addWidget(box, 0, 0);
        grid->addWidget(new QLineEdit(&page), 0, 1);
        page.resize(box->minimumSizeHint().width() + 120, 200);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        // Narrower than its one-line caption, inside the page, and tall enough for every line.
        QVERIFY(box->width() < QCheckBox(box->text()).sizeHint().width());
        QVERIFY(box->geometry().right() < page.width());
        QStyleOptionButton option;
        option.initFrom(box);
        option.text = box->text();
        const QRect captionRect = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
        const QRect needed = box->fontMetrics().boundingRect(captionRect, Qt::TextWordWrap, box->text());
        QVERIFY(needed.height() > box->fontMetrics().height());  // more than one line
        QVERIFY2(captionRect.contains(needed), qPrintable(QStringLiteral("%1x%2 in %3x%4")
                                                              .arg(needed.width()).arg(needed.height())
                                                              .arg(captionRect.width()).arg(captionRect.height())));

        // The last line of the caption takes a click as the indicator does.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(captionRect.center().x(), needed.bottom() - 2));
        QVERIFY(box->isChecked());
    }

    // The language switch reaches the caption by the control's name, and the box's height follows.
    void captionChangeReflows()
    {
        QWidget page;
        auto *grid = new QGridLayout(&page);
        auto *box = new TWrapCheckBox(QStringLiteral("GEN"), &page);
        box->setObjectName(QStringLiteral("CheckBoxGenEnabled"));
        grid->addWidget(box, 0, 0);
        page.resize(160, 200);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const int oneLine = box->heightForWidth(box->width());
        SetControlCaption(box, QStringLiteral("Wyłącz akt. Balanser poniżej % SOC"));
        QCOMPARE(box->text(), QStringLiteral("Wyłącz akt. Balanser poniżej % SOC"));
        QVERIFY(box->heightForWidth(box->width()) > oneLine);
        QTRY_VERIFY(box->height() >= box->heightForWidth(box->width()));
    }
};

QTEST_MAIN(TestWrapCheckBox)
#include "tst_WrapCheckBox.moc"
