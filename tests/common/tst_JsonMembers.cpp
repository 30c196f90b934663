// ctest-labels: unit
#include "common/JsonMembers.h"

#include <QJsonDocument>
#include <QTest>

using namespace vantorel;

namespace {

// The member "m" of a reply typed as JSON text; {} when `value` is empty (member missing).
QJsonObject With(const QByteArray &value)
{
    // An empty value stands for a missing member. Otherwise the bytes become the value of "m", so
    // they must be valid JSON, or fromJson fails and object() comes back empty.
    if (value.isEmpty()) return {};
    return QJsonDocument::fromJson("{\"m\":" + value + "}").object();
}

const QString M = QStringLiteral("m");

}  // namespace

class TestJsonMembers : public QObject {
    Q_OBJECT
private slots:
    // ParseJsonObject allows whitespace around the text, CR LF included, but gives no value for
    // empty text, an array, non-JSON text or cut-off JSON.
    void parseObject_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("object");
        QTest::newRow("object, blanks around") << " {\"ok\":1}\r\n" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("array") << "[1]" << false;
        QTest::newRow("not json") << "ok=1" << false;
        QTest::newRow("cut off") << "{\"ok\":1" << false;
    }
    void parseObject()
    {
        QFETCH(QString, text);
        QFETCH(bool, object);
        QCOMPARE(ParseJsonObject(text).has_value(), object);
    }

    // Each reader on the same member values, with default -7.
    void readers_data()
    {
        // Rows show each reader on one member. JsonInt and JsonIntText take whole numbers and
        // decimal text. JsonFloat also takes fractions and text with a point, but not a comma.
        // JsonHex reads the digits as hex ("25" gives 37, " 12 " gives 18) and rejects negatives.
        // JsonTextValue turns scalars into text, but gives its default for null, an object or a
        // missing member. The value 3000000000 does not fit in an int, so the int readers give -7.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("jsonInt");
        QTest::addColumn<double>("jsonFloat");
        QTest::addColumn<int>("intText");
        QTest::addColumn<int>("hex");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing") << QByteArray() << -7 << -7.0 << -7 << -7 << "def";
        QTest::newRow("number") << QByteArray("25") << 25 << 25.0 << 25 << 37 << "25";
        QTest::newRow("negative") << QByteArray("-3") << -3 << -3.0 << -3 << -7 << "-3";
        QTest::newRow("fraction") << QByteArray("47.5") << -7 << 47.5 << -7 << -7 << "47.5";
        QTest::newRow("decimal text") << QByteArray("\" 12 \"") << 12 << 12.0 << 12 << 18 << "12";
        QTest::newRow("text with point") << QByteArray("\"47.5\"") << -7 << 47.5 << -7 << -7 << "47.5";
        QTest::newRow("text with comma") << QByteArray("\"47,5\"") << -7 << -7.0 << -7 << -7 << "47,5";
        QTest::newRow("hex text") << QByteArray("\"1F\"") << -7 << -7.0 << -7 << 31 << "1F";
        QTest::newRow("empty text") << QByteArray("\"\"") << -7 << -7.0 << -7 << -7 << "";
        QTest::newRow("true") << QByteArray("true") << -7 << -7.0 << -7 << -7 << "true";
        QTest::newRow("null") << QByteArray("null") << -7 << -7.0 << -7 << -7 << "def";
        QTest::newRow("object") << QByteArray("{\"a\":1}") << -7 << -7.0 << -7 << -7 << "def";
        QTest::newRow("too big for int") << QByteArray("3000000000") << -7 << 3e9 << -7 << -7 << "3000000000";
    }
    void readers()
    {
        QFETCH(QByteArray, value);
        const QJsonObject o = With(value);
        QTEST(JsonInt(o, M, -7), "jsonInt");
        QTEST(JsonFloat(o, M, -7), "jsonFloat");
        QTEST(JsonIntText(o, M, -7), "intText");
        QTEST(JsonHex(o, M, -7), "hex");
        QTEST(JsonTextValue(o, M, QStringLiteral("def")), "text");
    }

    void quotesInsideTextAreDropped()
    {
        // A controller that quotes a number inside its text still gives the number.
        const QJsonObject o = With("\"\\\"19\\\"\"");
        QCOMPARE(JsonIntText(o, M, 0), 19);
        QCOMPARE(JsonHex(o, M, 0), 25);
    }
};

QTEST_GUILESS_MAIN(TestJsonMembers)
#include "tst_JsonMembers.moc"
