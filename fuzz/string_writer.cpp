// libFuzzer target: the direct JSON string writer (JsonText::appendString)
// against QJsonDocument. The input's bytes, two by two, are the UTF-16 units
// of a string (lone surrogates and control characters included): its JSON
// text is QJsonDocument's byte for byte, and the reader reads it back to the
// string (one with a lone surrogate it leaves to QJsonDocument, which does).
// Built and run by scripts/fuzz.sh.

#include "FuzzSupport.h"

#include "app/JsonText.h"

#include <QString>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    Fuzz::quietMessages();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const Fuzz::ExactInput input(data, size & ~size_t(1));
    // The units where the input lies: no copy, no terminating zero.
    const QString text = QString::fromRawData(reinterpret_cast<const QChar *>(input.data()), input.size() / 2);

    QByteArray written = "[";
    JsonText::appendString(written, text);
    written += ']';
    const QString owned(text.constData(), text.size());
    if (written != QJsonDocument(QJsonArray{owned}).toJson(QJsonDocument::Compact))
        Fuzz::differs("the string is written otherwise than by QJsonDocument");

    const auto exact = Fuzz::exactCopy(written);
    const QByteArray view = exact->view();
    JsonText::Reader reader(view);
    QString read;
    const bool taken = reader.enterArray() && reader.nextElement() && reader.readString(&read) && !reader.nextElement()
                       && !reader.failed() && reader.atEnd();
    bool lone = false;
    for (int i = 0; i < owned.size(); ++i) {
        const QChar unit = owned.at(i);
        if (unit.isHighSurrogate() && i + 1 < owned.size() && owned.at(i + 1).isLowSurrogate())
            ++i;
        else if (unit.isSurrogate())
            lone = true;
    }
    if (taken == lone)
        Fuzz::differs(lone ? "the reader takes a lone surrogate" : "the reader refuses what was written");
    // As QJsonDocument reads it back: a leading U+FEFF written as itself is
    // dropped there (QString::fromUtf8), and by the reader alike.
    const QString readBack = QJsonDocument::fromJson(written).array().at(0).toString();
    if (taken && read != readBack)
        Fuzz::differs("the string reads back otherwise than through QJsonDocument");
    const bool marked = !owned.isEmpty() && owned.at(0) == QChar(0xfeff) && !written.contains('\\');
    if (readBack != (marked ? owned.mid(1) : owned))
        Fuzz::differs("QJsonDocument reads the string back otherwise");
    return 0;
}
