#pragma once

#include "document/ShapePtr.h"

#include <QObject>
#include <QString>

#include <functional>

/// Turns a document (an Office file) into PDF in the background. The shapes
/// of this folder start conversions through it; the converter itself (an
/// external office program) lives in importexport/, which installs its maker
/// when the library loads. Exactly one of conversionDone and conversionFailed
/// follows every convert() that returned true, on the GUI thread.
class DocumentConverter : public QObject
{
    Q_OBJECT

public:
    /// `target`: the shape the result is for (may be null), handed back with
    /// the signals.
    DocumentConverter(ShapePtr target, QObject *parent);
    ~DocumentConverter() override;

    ShapePtr target() const { return m_target; }
    /// Starts converting `sourcePath` into the PDF file `pdfPath`. False (and
    /// errorString() says why; no signal follows) when it cannot start.
    virtual bool convert(const QString &sourcePath, const QString &pdfPath) = 0;
    /// Why the last conversion failed; empty after a success.
    QString errorString() const { return m_error; }

    using Maker = std::function<DocumentConverter *(ShapePtr target, QObject *parent)>;
    static void setMaker(Maker maker);
    /// A new converter from the installed maker; null while none is installed.
    static DocumentConverter *create(ShapePtr target, QObject *parent);

signals:
    void conversionDone(QString pdfPath, ShapePtr shape);
    void conversionFailed(ShapePtr shape);

protected:
    void setErrorString(const QString &error) { m_error = error; }

private:
    ShapePtr m_target;
    QString m_error;
};
