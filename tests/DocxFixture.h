/*
 * Builds a zip package in memory and returns its bytes, so a test needs no document file on disk.
 * The content types name the main part, the relationships point to it, and that part carries the
 * caller's text in a single run. An empty array means the archive or one of its entries could not
 * be opened.
 */
#pragma once

// A minimal Word document for tests that hand LibreOffice a real .docx.

#include <QBuffer>
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

/// A minimal Word document (the three parts every .docx has) with one
/// paragraph.
inline QByteArray docxBytes(const QString &text)
{
    // The text enters the XML as it is, so it must hold no bare ampersand or less-than sign. The
    // part name has to match in the content types, the relationship target and the entry itself.
    const QList<QPair<QString, QByteArray>> parts{
        {QStringLiteral("[Content_Types].xml"),
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
         R"(<Default Extension="xml" ContentType="application/xml"/>)"
         R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
         R"(</Types>)"},
        {QStringLiteral("_rels/.rels"),
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
         R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
         R"(</Relationships>)"},
        {QStringLiteral("word/document.xml"),
         QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
                    R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
                    R"(<w:body><w:p><w:r><w:t>)")
             + text.toUtf8() + QByteArray(R"(</w:t></w:r></w:p></w:body></w:document>)")},
    };
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return {};
    for (const auto &part : parts) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(part.first)))
            return {};
        // One entry is open at a time: each is closed before the next begins.
        file.write(part.second);
        file.close();
    }
    // Closing writes the zip's central directory into bytes through the buffer, so it must come
    // before the return.
    zip.close();
    return bytes;
}
