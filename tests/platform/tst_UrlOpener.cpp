// ctest-labels: unit
// The desktop's opener program (xdg-open) decides whether a browser took the address: by its
// exit code, or by still running, when it runs the browser itself.
#include "platform/UrlOpener.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace vantorel;

class TestUrlOpener : public QObject {
    Q_OBJECT
private slots:
    void programAnswers_data()
    {
        QTest::addColumn<QByteArray>("script");  // empty: no such program
        QTest::addColumn<bool>("opened");
        QTest::newRow("found a browser") << QByteArray("printf '%s' \"$1\" > \"$0.address\"\nexit 0\n") << true;
        QTest::newRow("no browser") << QByteArray("exit 3\n") << false;
        QTest::newRow("killed") << QByteArray("kill -9 $$\n") << false;
        QTest::newRow("runs the browser itself") << QByteArray("read line\n") << true;
        QTest::newRow("no opener program") << QByteArray() << false;
    }
    void programAnswers()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, opened);
        QTemporaryDir dir;
        const QString program = dir.filePath(QStringLiteral("opener"));
        if (!script.isEmpty()) {
            QFile file(program);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("#!/bin/sh\n" + script);
            file.close();
            QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        TProgramUrlOpener opener(program, std::chrono::milliseconds(300));
        const QUrl url(QStringLiteral("http://127.0.0.1:18765/?lat=50.06&lon=19.94&tz=Europe%2FWarsaw&name=Krak%C3%B3w"));
        QObject context;
        std::optional<bool> answer;
        opener.OpenUrl(url, &context, [&](bool ok) { answer = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), 20000);
        QCOMPARE(*answer, opened);
        // The address reaches the program whole, as one argument.
        QFile address(program + QStringLiteral(".address"));
        if (address.open(QIODevice::ReadOnly)) QCOMPARE(address.readAll(), url.toEncoded());
    }
};

QTEST_MAIN(TestUrlOpener)
#include "tst_UrlOpener.moc"
