#pragma once

#include "document/FramedShape.h"

#include <QByteArray>
#include <QColor>
#include <QPixmap>
#include <QString>
#include <QUrl>

#include <functional>

/// A card on the page with a short text and, optionally, a picture that fills
/// it, marked by the lesson author as a correct or an incorrect answer. While
/// the page activity runs a tap answers it: a correct card shows a green tick
/// and counts one correct answer (once); an incorrect one shows a red cross,
/// counts a wrong answer and shakes on every tap. The text, the choice and
/// the picture are edited in place with the quiz tool bar. The answered state
/// is never saved.
/// Made empty by the shape factory and filled by load().
class QuizCard : public FramedShape
{
    Q_OBJECT
    Q_PROPERTY(bool correctAnswer READ isCorrectAnswer WRITE setCorrectAnswer)

public:
    /// Fetches the bytes of a web address for `card` (the work is owned by
    /// the card, so nothing is delivered once it is gone) and calls `done`
    /// once with the body, or with ok false when the download failed.
    /// Installed by the online folder.
    using PictureFetcher =
        std::function<void(QuizCard *card, const QUrl &url, std::function<void(QByteArray data, bool ok)> done)>;
    static void setPictureFetcher(PictureFetcher fetcher);

    explicit QuizCard(QObject *parent = nullptr);
    QuizCard(const QuizCard &other);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void finish(std::shared_ptr<Tool> self) override;
    void paint(QPainter *painter) override;
    ShapePtr clone(bool deep) override;
    void save(QJsonObject &json, ArchiveContext *archive) override;
    void load(const QJsonObject &json, ArchiveContext *archive) override;
    QString typeName() const override;
    std::shared_ptr<StyleState> captureStyle() override;
    void applyStyle(std::shared_ptr<StyleState> state) override;
    void paintDecorations(QPainter *painter) override;
    void paintContent(QPainter *painter) override;
    QRectF itemRect() const override;
    QColor fillColor() const override;
    void setFillColor(QColor color) override;
    int alpha() const override;
    void setAlpha(int alpha) override;
    bool tap(QPointF point, ShapePtr self) override;
    bool activate(QPointF point) override;
    bool creatableByTap() const override;
    bool isLocked() const override;
    bool isActivityShape() const override;
    void resetActivity() override;
    bool canGoFullScreen() const override;
    int controlButtonCount() const override;

    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
    /// Whether this card shows a right answer.
    bool isCorrectAnswer() const { return m_correctAnswer; }
    /// Stores a changed choice and re-renders the card.
    void setCorrectAnswer(bool correct);
    /// True once the card was tapped while the activity ran.
    bool isAnswered() const { return m_answered; }
    /// Sets the answered state without counting (for a page prepared by hand).
    void setAnswered(bool answered) { m_answered = answered; }
    bool isEditing() const { return m_editing; }
    /// The background without picture, with the card's opacity as alpha.
    QColor cardColor() const { return m_fillColor; }
    QPixmap picture() const { return m_picture; }
    QByteArray pictureBytes() const { return m_pictureBytes; }
    QString pictureFormat() const { return m_pictureFormat; }

    /// Opens the in-place edit of the text with the tool bar (fresh: right
    /// after creation).
    void startEditing(bool fresh);
    /// Takes the picture from a local path or a web address ("http...").
    void loadImage(const QString &source);
    /// Downloads the picture of a web address; a failed download keeps the
    /// picture the card had.
    void downloadImage(const QString &url);
    /// Takes picture bytes that came from `source` (its suffix names the
    /// format); false, and nothing changes, when they do not decode.
    bool setPictureData(const QByteArray &bytes, const QString &source);

    /// Size of a card made by a tap.
    static constexpr double defaultWidth = 200;
    static constexpr double defaultHeight = 300;
    static constexpr int badgeSize = 48;

    /// The lesson-entry suffix that picture bytes are kept under: the lower
    /// case `format` when it is a picture suffix in which the bytes decode,
    /// else empty (the picture is then written as PNG).
    static QString entrySuffixFor(const QString &format, const QByteArray &bytes);

signals:
    /// Return was pressed in the text's editor: the edit ends.
    void enterPressed();

private:
    void paintCard(QPainter *painter);
    void placeToolbar(QWidget *toolbar, const QRectF &editorRect, bool fresh);

    QString m_text;
    QColor m_fillColor = QColor(255, 255, 255, 255);
    QPixmap m_picture;
    QByteArray m_pictureBytes;
    QString m_pictureFormat;
    bool m_correctAnswer = false;
    bool m_answered = false;
    bool m_editing = false;
};
