#include "app/SecretMasking.h"

#include <QRegularExpression>

namespace {

const QString maskText = QStringLiteral("***");

bool mayHoldSecret(const QString &text)
{
    return text.contains(QLatin1String("pass"), Qt::CaseInsensitive)
           || text.contains(QLatin1String("token"), Qt::CaseInsensitive)
           || text.contains(QLatin1String("secret"), Qt::CaseInsensitive)
           || text.contains(QLatin1String("bearer"), Qt::CaseInsensitive);
}

// End (exclusive) of a value that starts at `from`, given the quote that
// opened it: "" (bare value), "\"" or "'" (quoted), or a backslash plus a
// quote (a quoted value inside an escaped string, as qDebug prints JSON).
int valueEnd(const QString &text, int from, const QString &opening)
{
    const int n = text.size();
    int i = from;
    if (opening.isEmpty()) {
        static const QString stops = QStringLiteral("\"'&,;)}]<>\\");
        while (i < n && !text.at(i).isSpace() && !stops.contains(text.at(i)))
            ++i;
        return i;
    }
    const QChar quote = opening.back();
    const bool escaped = opening.size() == 2;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\\') && i + 1 < n) {
            if (escaped && text.at(i + 1) == quote)
                return i;
            i += 2;
            continue;
        }
        if (!escaped && c == quote)
            return i;
        ++i;
    }
    return n;
}

} // namespace

QString maskSecrets(const QString &text)
{
    if (!mayHoldSecret(text))
        return text;

    // A key that names a secret, then its separator, then maybe an opening quote.
    static const QRegularExpression keyValue(
        QStringLiteral(R"([A-Za-z0-9_.-]*(?:password|passwd|access_?token|refresh_?token|id_?token|client_?secret))"
                       R"((?:\\?["'])?(?:\s*:\s*|\s*=(?:\s*(?=\\?["']))?)(\\?["'])?)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bearer(QStringLiteral(R"(\bBearer\s+)"),
                                           QRegularExpression::CaseInsensitiveOption);

    QString out = text;
    int pos = 0;
    for (;;) {
        const QRegularExpressionMatch m = keyValue.match(out, pos);
        if (!m.hasMatch())
            break;
        const int start = m.capturedEnd(0);
        const int end = valueEnd(out, start, m.captured(1));
        if (end > start) {
            out.replace(start, end - start, maskText);
            pos = start + maskText.size();
        } else {
            pos = start;
        }
    }
    pos = 0;
    for (;;) {
        const QRegularExpressionMatch m = bearer.match(out, pos);
        if (!m.hasMatch())
            break;
        const int start = m.capturedEnd(0);
        const int end = valueEnd(out, start, QString());
        if (end > start)
            out.replace(start, end - start, maskText);
        pos = start + (end > start ? maskText.size() : 0);
    }
    return out;
}
