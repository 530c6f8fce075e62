#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVector>

/// JSON values that a lesson package carries as text beside its QJsonObject
/// tree. A large value (a ward schedule with thousands of patients) costs far
/// more as QJsonObject than as text; its shape writes and reads it as text
/// directly, and drawing.json stays the same JSON.
///
/// Writing: the shape puts hold(text) into its object where the value goes,
/// a placeholder string; the package writer makes drawing.json with
/// QJsonDocument and then splice() puts each held text where its placeholder
/// stands.
///
/// Reading: cut() takes the object values of the registered keys
/// (Registration) out of drawing.json, checking all of the text as strict
/// JSON, and leaves a placeholder string for each; the package reader parses
/// the rest with QJsonDocument, and the shape asks textOf() for the text its
/// placeholder stands for. A text that cut() does not take (not strict JSON,
/// too deep, a byte order mark) is read whole by QJsonDocument as before, so
/// every error a damaged lesson gives is QJsonDocument's.
///
/// Placeholders name a random token of their RawJson: a lesson's own strings
/// never pass for one. One per package save or load, on its thread.
class RawJson
{
public:
    RawJson();

    /// Makes `key` one whose object values cut() takes out, for every lesson
    /// read after. A static object of this type in the source of the shape
    /// that reads such values.
    struct Registration {
        explicit Registration(const QString &key);
    };
    static QStringList registeredKeys();

    // --- Writing ---------------------------------------------------------------
    /// The placeholder for `text`, one JSON value (QJsonDocument's compact
    /// form or the like).
    QJsonValue hold(QByteArray text);
    /// The JSON `json` written by QJsonDocument with every placeholder of
    /// this RawJson replaced by its text.
    QByteArray splice(const QByteArray &json) const;
    /// splice() as the pieces it joins, in their order: the parts of `json`
    /// between placeholders (views of it, valid while it lives) and the held
    /// texts. A package writer deflates them one after the other without
    /// making the whole text.
    QVector<QByteArray> pieces(const QByteArray &json) const;

    // --- Reading ---------------------------------------------------------------
    /// Takes the values out of `text` as described above. False, holding
    /// nothing and leaving `rest` alone, when the text is not taken (the
    /// caller reads `text` itself); true with `rest` the text for QJsonDocument
    /// otherwise (`text` itself, unchecked, when it names no registered key).
    bool cut(const QByteArray &text, QByteArray *rest);
    /// The text that the placeholder `value` stands for; null when `value` is
    /// no placeholder of this RawJson. After cut() a view of the text it was
    /// given, which this RawJson keeps: valid while the RawJson lives (copy
    /// it to keep it longer).
    QByteArray textOf(const QJsonValue &value) const;
    /// How many values are held.
    int count() const { return m_texts.size(); }

private:
    QString placeholder(int index) const;

    QString m_token;
    QVector<QByteArray> m_texts;
    /// The text cut() was given, which its texts are views of.
    QByteArray m_source;
};
