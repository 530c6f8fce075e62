#pragma once

// Shared by the lesson window tests: answers for the window's questions, a
// cloud drive that keeps its uploads in memory, and small lesson helpers.

#include "document/Container.h"
#include "document/Document.h"
#include "document/Page.h"
#include "mainwindow/LessonWindowServices.h"
#include "tests/files/FakeDrive.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPixmap>
#include <QStringList>

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include <functional>

/// Replaces the window's questions for one test; puts the real ones back.
struct Answers
{
    Answers()
    {
        LessonWindowServices &services = LessonWindowServices::instance();
        services.askToSave = [this] {
            ++questions;
            return choice;
        };
        services.choosePath = [this](int mode, const QString &, const QString &, const QStringList &filters) {
            modes.append(mode);
            nameFilters = filters;
            return LessonWindowServices::ChosenPath(path, drive);
        };
        services.showMessage = [this](const QString &title, const QString &text, QWidget *) {
            messages.append(title + QStringLiteral(": ") + text);
        };
        services.screenSize = [this](const QWidget *) { return screen; };
        services.useSplash = [] { return false; };
    }
    ~Answers() { LessonWindowServices::instance().reset(); }

    int choice = 1;
    int questions = 0;
    QString path;
    CloudDrive *drive = nullptr;
    QList<int> modes;
    QStringList nameFilters;
    QStringList messages;
    QSize screen{1920, 1080};
};


/// The bytes of one entry of a zip package; empty when missing.
inline QByteArray zipEntry(const QString &path, const QString &entry)
{
    QuaZip zip(path);
    if (!zip.open(QuaZip::mdUnzip) || !zip.setCurrentFile(entry))
        return {};
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline QJsonObject drawingOf(const QString &path)
{
    return QJsonDocument::fromJson(zipEntry(path, QStringLiteral("drawing.json"))).object();
}

inline QByteArray drawingOf(const QByteArray &package, const QString &folder)
{
    const QString path = folder + QStringLiteral("/package.klp");
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(package);
    file.close();
    return zipEntry(path, QStringLiteral("drawing.json"));
}

/// Number of shapes on page `page` of a saved lesson.
inline int savedShapeCount(const QString &path, int page)
{
    return drawingOf(path).value(QStringLiteral("pages")).toArray().at(page).toObject().value(QStringLiteral("shapes")).toArray().size();
}

/// A container shape at (x, y), 100 x 100, on `page`.
inline ShapePtr addBox(const PagePtr &page, QObject *parent, double x, double y)
{
    auto box = std::make_shared<Container>(parent);
    box->setBoundingRect(QRectF(x, y, 100, 100));
    page->addShape(box);
    return box;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
