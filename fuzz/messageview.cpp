// The one-pass reader of socket messages against Qt's JSON parser: a text it
// calls Plain is an object that QJsonDocument accepts; one it calls RepeatsKey
// repeats a key as repeatsKey() says; and for a text that QJsonDocument reads
// as an object, the reader finds every member of the message and of its
// "content" objects with the document's strings and whole numbers.
#include "messageview.h"
#include "fuzzkit.h"

#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

using tessiva::MessageView;

namespace {

void compare(const MessageView::Fields &fields, const QJsonObject &object, const QByteArray &input,
             int depth)
{
    for (auto it = object.begin(); it != object.end(); ++it) {
        // The program looks up printable ASCII keys only.
        const QString &name = it.key();
        if (std::any_of(name.begin(), name.end(),
                        [](QChar c) { return c.unicode() < 0x20 || c.unicode() > 0x7e; }))
            continue;
        const QByteArray key = it.key().toUtf8();
        const MessageView::Value value = fields.find(key.constData(), key.size());
        const QJsonValue expected = it.value();
        switch (expected.type()) {
        case QJsonValue::String:
            FUZZ_CHECK(value.kind == MessageView::Value::String, input);
            FUZZ_CHECK(MessageView::toText(value) == expected.toString(), input);
            break;
        case QJsonValue::Double: {
            FUZZ_CHECK(value.kind == MessageView::Value::Number, input);
            const double d = expected.toDouble();
            if (std::trunc(d) == d && std::fabs(d) <= 9007199254740992.0)
                FUZZ_CHECK(MessageView::toWhole(value) == qint64(d), input);
            break;
        }
        case QJsonValue::Object:
            FUZZ_CHECK(value.kind == MessageView::Value::Object, input);
            if (depth < 2 && it.key() == QLatin1String("content"))
                compare(MessageView::objectOf(value), expected.toObject(), input, depth + 1);
            break;
        case QJsonValue::Array:
            FUZZ_CHECK(value.kind == MessageView::Value::Array, input);
            break;
        default:
            FUZZ_CHECK(value.kind == MessageView::Value::Literal, input);
            break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzzkit::init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray utf8(reinterpret_cast<const char *>(data), int(size));
    const MessageView::Shape shape = MessageView::classify(utf8);
    const bool repeats = MessageView::repeatsKey(utf8);
    if (shape == MessageView::RepeatsKey) {
        FUZZ_CHECK(repeats, utf8);
        FUZZ_CHECK(tessiva::jsonFromNetwork(utf8).isNull(), utf8);
        return 0;
    }
    const MessageView view(utf8);
    QJsonParseError error;
    const QJsonDocument document
            = repeats ? QJsonDocument() : QJsonDocument::fromJson(utf8, &error);
    if (shape == MessageView::Plain) {
        FUZZ_CHECK(!repeats, utf8);
        FUZZ_CHECK(error.error == QJsonParseError::NoError && document.isObject(), utf8);
    }
    if (!repeats && error.error == QJsonParseError::NoError && document.isObject())
        compare(view.message(), document.object(), utf8, 0);
    return 0;
}
