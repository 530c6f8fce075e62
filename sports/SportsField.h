#pragma once

#include "document/Command.h"
#include "shapes/media/Image.h"
#include "sports/GameSettings.h"

#include <QHash>
#include <QJsonArray>
#include <QMap>
#include <QPointF>
#include <QPointer>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>
#include <utility>

class AnimationTimelineCommand;
class AnimationTool;
class Canvas;
class Document;
class SportBall;
class SportConfig;
class SportPlayer;
class SportConfigDialog;

/// The centres of the shapes one key frame holds, by shape, in the order
/// they came: as the lesson listed them, as they were recorded. A lesson is
/// written in that order, so one saved without a change is the same file.
class FramePositions
{
public:
    using Entry = std::pair<ShapePtr, QPointF>;
    using const_iterator = QVector<Entry>::const_iterator;

    /// Keeps `centre` for the shape: in the shape's place when it has one,
    /// else after the others.
    void insert(const ShapePtr &shape, QPointF centre);
    bool contains(const ShapePtr &shape) const { return m_index.contains(shape.get()); }
    QPointF value(const ShapePtr &shape, QPointF fallback = QPointF()) const;
    int size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    /// The shapes, in order.
    QList<ShapePtr> keys() const;
    /// Drops the shapes for which `drop` answers true; the others keep
    /// their order.
    void removeIf(const std::function<bool(const ShapePtr &)> &drop);
    /// Gives every centre the place `move` makes of it.
    void moveCentres(const std::function<QPointF(QPointF)> &move);
    const_iterator begin() const { return m_entries.cbegin(); }
    const_iterator end() const { return m_entries.cend(); }
    /// The same shapes at the same centres, in any order.
    bool operator==(const FramePositions &other) const;
    bool operator!=(const FramePositions &other) const { return !(*this == other); }

private:
    QVector<Entry> m_entries;
    QHash<const Shape *, int> m_index; ///< each shape's entry
};

/// Where each player and the ball stood at one moment of a formation
/// animation: centres in page coordinates.
struct AnimationFrame
{
    double time = 0;
    FramePositions positions;
};
/// The formation frames of a field, by time.
using AnimationFrames = QMap<double, AnimationFrame>;

/// A sports field of one sport (an index into the sport list, SportConfig):
/// the sport's field picture with the game settings of its two teams. It
/// makes one player per start position of its sport and a ball as shapes of
/// their own on the same page (createPlayers) and keeps shared references to
/// them; they belong to the page like any shape. The picture is never stored:
/// it always comes from the sport. Made with sport 8 by the shape factory and
/// filled by load() and resolveReferences(), or from game settings by the
/// lesson window's sport command. GUI thread.
class SportsField : public Image
{
    Q_OBJECT

public:
    class SyncPlayersCommand;

    SportsField(int sport, QObject *parent = nullptr);
    SportsField(std::shared_ptr<SportConfig> config, QObject *parent = nullptr);
    /// A field of the settings' sport, with their team names and shirts.
    SportsField(const GameSettings &settings, QObject *parent = nullptr);
    /// Copies sport and settings; the copy has no players, ball or frames.
    SportsField(const SportsField &other);
    ~SportsField() override;

    ShapePtr clone(bool deep) override;
    void fixCloneReferences(PagePtr newPage, Page *oldPage, ShapePtr source) override;
    void save(QJsonObject &json, ArchiveContext *archive) override;
    void load(const QJsonObject &json, ArchiveContext *archive) override;
    void resolveReferences(ShapePtr self, Page *page, ArchiveContext *archive) override;
    QString typeName() const override;
    void addedToPage(ShapePtr self) override;
    /// The eraser never changes a field.
    std::optional<QList<ShapePtr>> erase(QVector<QPointF> path, double width) override;
    bool canFlip() const override;
    bool storesPicture() const override;
    /// The strip of the eight sport buttons along the top of the frame,
    /// then the base buttons.
    void paintDecorations(QPainter *painter) override;
    bool tap(QPointF point, ShapePtr self) override;
    int controlButtonCount() const override;
    bool isSyncSource() const override;
    /// The eight sport buttons (as the strip), then the base buttons.
    QList<CommandBarButton *> contextButtons() override;

    /// The strip's actions, in strip order.
    bool openSettings();
    void insertSnapshot();
    void toggleSolidAnnotation();
    void toggleDashedAnnotation();
    /// Enters annotation mode with `dashStyle` (a Qt pen style number),
    /// switches the line while in it, or leaves it when the line is the
    /// current one, giving the canvas its dash style back.
    void toggleAnnotation(int dashStyle);
    /// Shows or hides the annotation colour swatches beside the field.
    void toggleColorPopup();
    /// Opens the formation animation's tool over the canvas, or closes it.
    void toggleAnimationTool();
    /// The pen style the canvas had before annotation began.
    int savedDashStyle() const { return m_savedDashStyle; }
    QWidget *colorPopup() const { return m_colorPopup; }

    /// Synchronisation between pages: the players of `target`'s first
    /// sports field take the member ids and numbers of the players of
    /// `source`'s first field, team by team (syncTeams), at once, as a new
    /// SyncPlayersCommand appended to `group` (when not null) and returned;
    /// the caller pushes the group without running it. The target's roster
    /// tables are marked again. Null, and nothing done, unless both pages
    /// hold a field and differ.
    static CommandPtr syncPlayersToPage(const PagePtr &source, const PagePtr &target, const CommandPtr &group);
    /// syncPlayersToPage from `page` to each of its sync targets that names
    /// a page of `document` (in their order; ids of no page are skipped),
    /// all under `group`. Nothing unless the page is a sync source.
    static void syncPlayersToSyncTargets(const PagePtr &page, Document *document, const CommandPtr &group);
    /// Pairs the teams by name (exactly): home with home and guest with
    /// guest, or across when the target has the source's teams on swapped
    /// sides; a team whose name the other field does not have is left alone.
    static void syncTeams(SportsField *source, const std::shared_ptr<SportsField> &target, const CommandPtr &command);
    /// Target player i takes the member id and number of source player i,
    /// for as many players as both lists hold (keeper with keeper, then in
    /// start-position order); each change is a child of `command`.
    static void copyPlayerMembers(const QList<std::shared_ptr<SportPlayer>> &sources,
                                  const QList<std::shared_ptr<SportPlayer>> &targets, const CommandPtr &command);
    /// Marks the bench of every roster table of `page` again (after its
    /// players changed).
    static void markRosters(const PagePtr &page);
    /// Points the field's players and ball at the shapes of `page`: those no
    /// longer on it are dropped (with their key frames), and a field left
    /// without players takes the page's players and ball in page order when
    /// it is the page's only field (lessons whose field lost its references
    /// to them). Returns whether anything changed.
    bool repointTeam(const PagePtr &page);

    int sport() const { return m_sport; }
    std::shared_ptr<SportConfig> config() const { return m_config; }
    QString homeTeamName() const { return m_settings.homeTeamName; }
    QString guestTeamName() const { return m_settings.guestTeamName; }
    /// The "Show team rosters" choice of the last accepted settings; not saved.
    bool showTeamRosters() const { return m_showTeamRosters; }

    /// Sport, team names, shirt colours and pictures.
    GameSettings gameSettings() const;
    /// Takes the settings (a new sport changes the picture, not the players)
    /// and dresses the players again.
    void applyGameSettings(const GameSettings &settings);
    /// Shows the sport's picture; players and ball stay as they are.
    void setSport(int sport);
    /// setSport and new teams when `sport` differs; returns whether it did.
    bool changeSport(int sport);
    /// Takes the players and ball off the canvas's page (no undo step) and
    /// makes new ones there. Nothing without a canvas.
    void recreatePlayers();

    /// Runs the game settings dialog (with the roster choice for a new
    /// field); when accepted takes sport, names, shirts and the choice. For a
    /// field already on a canvas the change is one undo step, and a new sport
    /// or a team tied to another class group brings new players. Returns
    /// whether it was accepted.
    bool showSettings(bool isNew);
    /// Puts every player and the ball back at the start positions as one
    /// undo step (new teams when their number no longer fits the sport).
    void resetPlayers();
    /// Makes one player per guest start position, then one per home start
    /// position (the first of each block is the keeper), then the ball,
    /// placed over the field, and returns them in that order. With
    /// addToPage they are added to the canvas's page as well. Empty without
    /// a canvas parent.
    QList<ShapePtr> createPlayers(bool addToPage);
    /// Puts a player's or the ball's centre at a start position: (x, y) in
    /// half widths and heights of the field from its centre; 48 x 48.
    void placePlayer(const ShapePtr &shape, QPointF position);
    /// Team flag, shirt colour and picture of each player by its place.
    void applyTeamLooks();
    /// The band above the frame, as wide as the field, that the button strip
    /// lies in.
    QRectF controlStripRect() const;
    /// Lets `fit` move and scale the field, as the lesson window fits a new
    /// field to the view, and takes its players, ball, key frames and
    /// annotations along, each keeping its place relative to the field: for
    /// fields of lessons saved while fields filled the whole board, whose
    /// strip lay off it. No undo step.
    void fitKeepingPlaces(const std::function<void(SportsField *)> &fit);

    QList<std::shared_ptr<SportPlayer>> players() const { return m_players; }
    std::shared_ptr<SportBall> ball() const { return m_ball; }
    QList<std::shared_ptr<SportPlayer>> guestPlayers() const;
    QList<std::shared_ptr<SportPlayer>> homePlayers() const;
    /// Players in order, then the ball (when there is one).
    QList<ShapePtr> teamShapes() const;
    /// Takes a list teamShapes() gave: players, then the ball last.
    void setTeamShapes(const QList<ShapePtr> &shapes);
    /// A gesture command holding the before-state of every player and the
    /// ball; null without a canvas. The caller finishes and pushes it.
    CommandPtr captureTeamGeometry();

    const AnimationFrames &animationFrames() const { return m_frames; }
    /// Replaces the key frames (an undo step puts a team's frames back).
    void setAnimationFrames(const AnimationFrames &frames);
    double animationTime() const { return m_animationTime; }
    /// One frame at time 0 holding every player's and the ball's centre.
    void resetAnimationFrames();
    /// Keeps the shape's centre in the frame at the rounded animation time.
    void recordKeyPosition(const ShapePtr &shape);
    /// The frame at `time` holding the shape, or the ones just before and
    /// after it (found from where `time` falls among the frames).
    QList<AnimationFrame> framesAround(double time, const ShapePtr &shape) const;
    /// Moves the shape to where the frames put it at `time`.
    void applyAnimationTime(double time, const ShapePtr &shape);
    /// Sets the animation time (the open tool shows it); moves no shape.
    void setAnimationTime(double time);
    /// Sets the time and shows every player and the ball at it.
    void showAnimationAt(double time);
    /// The open animation tool, or null.
    AnimationTool *animationTool() const;

    /// How showSettings runs its dialog (exec); tests answer it themselves.
    using SettingsRunner = std::function<int(SportConfigDialog &dialog)>;
    static void setSettingsRunner(SettingsRunner runner);

private:
    /// A tick of the animation tool: every player, then the ball, moved to
    /// its place at the tool's time, repainted as one.
    void onAnimationTimeChanged();
    void onAnimationStarted();
    void onAnimationStopped();
    Canvas *canvasParent() const;
    std::shared_ptr<SportPlayer> createPlayer(Canvas *canvas, QPointF position, bool addToPage);
    std::shared_ptr<SportBall> createBall(Canvas *canvas, bool addToPage);
    void connectPositionSignals();
    void disconnectTeam();
    /// Clears the annotations as one undo step of the canvas (at once
    /// without a canvas).
    void clearAnnotationsAsStep();
    /// The frames holding `shape` around `time`: `before` at or below it
    /// (`exact` when at it), `after` above it; null where there is none.
    void findFrames(double time, const ShapePtr &shape, const AnimationFrame **before,
                    const AnimationFrame **after) const;
    /// The open animation tool's time line shows the frames again.
    void showFramesChanged();

    int m_sport = 8;
    std::shared_ptr<SportConfig> m_config;
    GameSettings m_settings;
    QList<std::shared_ptr<SportPlayer>> m_players;
    std::shared_ptr<SportBall> m_ball;
    double m_animationTime = 0;
    AnimationFrames m_frames;
    QJsonArray m_pendingShapeRefs;
    QJsonArray m_pendingAnimationFrames;
    bool m_showTeamRosters = false;
    int m_savedDashStyle = 1;
    QPointer<QWidget> m_colorPopup;
    QPointer<QWidget> m_animationTool; // an AnimationTool, a child of the canvas
    CommandPtr m_pendingAnimationCommand;
    std::shared_ptr<AnimationTimelineCommand> m_pendingTimelineCommand;
};

/// One synchronisation of a page's players from another page: its children
/// are the players' SubstituteCommands (member id and number before and
/// after). Redo runs them first to last, undo last to first; both then mark
/// the bench of every roster table of the page again. Made applied; keeps
/// its page alive while it is in the history. GUI thread.
class SportsField::SyncPlayersCommand : public Command
{
public:
    explicit SyncPlayersCommand(PagePtr page);

    void redo() override;
    void undo() override;
    /// Grid::markSubstitutes with the page, for every table of the page.
    void refreshRosters();
    PagePtr page() const { return m_page; }

private:
    PagePtr m_page;
};
