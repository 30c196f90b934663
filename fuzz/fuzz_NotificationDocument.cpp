// The notification settings document, a file the user keeps per installation. Any file must
// read or be refused with the codec's error; what it sets has the type and range of its control,
// and a document the program writes from those values reads back to them.
#include "FuzzInput.h"
#include "charts/CodecError.h"
#include "charts/NotificationSettings.h"

using namespace vantorel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QStringList names;
    for (const TNotificationControl &c : NotificationControls()) names << c.Name;
    static const QByteArray defaults = BuildNotificationDocument(DefaultNotificationValues());
    const QByteArray bytes = fuzz::EditedDocumentFrom(data, size, defaults, names);
    TNotificationValues values = DefaultNotificationValues();
    try {
        ParseNotificationDocument(bytes, values);
    } catch (const CodecError &) {
        FUZZ_CHECK(values == DefaultNotificationValues());
        return 0;
    }
    FUZZ_CHECK(values.size() == DefaultNotificationValues().size());
    for (const TNotificationControl &c : NotificationControls()) {
        const QVariant v = values.value(c.Name);
        switch (c.Kind) {
        case TNotificationKind::Switch: FUZZ_CHECK(v.typeId() == QMetaType::Bool); break;
        case TNotificationKind::Combo:
            FUZZ_CHECK(v.typeId() == QMetaType::Int && v.toInt() >= 0 && v.toInt() < std::max<int>(1, int(c.Items.size())));
            break;
        default: FUZZ_CHECK(v.typeId() == QMetaType::QString); break;
        }
    }
    try {
        ValidateNotificationValues(values);
    } catch (const CodecError &) {
    }
    const QByteArray written = BuildNotificationDocument(values);
    TNotificationValues back = DefaultNotificationValues();
    ParseNotificationDocument(written, back);
    FUZZ_CHECK(back == values);
    return 0;
}
