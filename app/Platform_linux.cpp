#include "app/Platform.h"

#include "app/XkbComposeFilter.h"

#include <fontconfig/fontconfig.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdint>
#include <memory>

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Platform {

void setHasBorderInFullScreen(QWindow *, bool)
{
    // X11 compositors keep drawing other windows over a full-screen one.
}

namespace {

struct PatternDeleter {
    void operator()(FcPattern *pattern) const { FcPatternDestroy(pattern); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

// Qt's 0-99 weight scale to fontconfig's.
int fontconfigWeight(int qtWeight)
{
    if (qtWeight <= QFont::Thin) return FC_WEIGHT_THIN;
    if (qtWeight <= QFont::ExtraLight) return FC_WEIGHT_EXTRALIGHT;
    if (qtWeight <= QFont::Light) return FC_WEIGHT_LIGHT;
    if (qtWeight <= QFont::Normal) return FC_WEIGHT_REGULAR;
    if (qtWeight <= QFont::Medium) return FC_WEIGHT_MEDIUM;
    if (qtWeight <= QFont::DemiBold) return FC_WEIGHT_DEMIBOLD;
    if (qtWeight <= QFont::Bold) return FC_WEIGHT_BOLD;
    if (qtWeight <= QFont::ExtraBold) return FC_WEIGHT_EXTRABOLD;
    return FC_WEIGHT_BLACK;
}

// Whether the matched pattern is a face of `family` (any of its names, such as
// a localised one). fontconfig always answers with some font; a substitute
// (Liberation Sans for Arial) does not back the family and must not travel
// under its name.
bool providesFamily(FcPattern *match, const QString &family)
{
    FcChar8 *name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i) {
        if (name && QString::fromUtf8(reinterpret_cast<const char *>(name)).compare(family, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

void declareDpiAware()
{
    // Qt on X11 and Wayland reads the screen density itself.
}

long initComponentRuntime()
{
    // There is no component runtime to set up on Linux.
    return 0;
}

bool useSplashProgram()
{
    return true;
}

QString standardFontsResource()
{
    return QStringLiteral(":/std_fonts_linux.txt");
}

QStringList standardFonts()
{
    // Read on first use; a list that could not be read is tried again next time.
    // A background save asks from its own thread, hence the lock.
    static QMutex mutex;
    static QStringList families;
    const QMutexLocker locker(&mutex);
    if (families.isEmpty()) {
        QFile file(standardFontsResource());
        if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            QTextStream in(&file);
            in.setCodec("UTF-8");
            QString line;
            while (in.readLineInto(&line)) {
                if (!line.isEmpty())
                    families.append(line);
            }
        }
    }
    return families;
}

bool isTabletMode()
{
    // No Linux desktop reports a tablet mode that the on-screen keyboard could follow.
    return false;
}

namespace {

struct SystemKeyboardCommand {
    bool set = false;
    QString program;
    QStringList arguments;
};

SystemKeyboardCommand &systemKeyboardCommand()
{
    static SystemKeyboardCommand command;
    if (!command.set) {
        command.program = QStandardPaths::findExecutable(QStringLiteral("onboard"));
        command.set = true;
    }
    return command;
}

// The running keyboard process, a child of the application object; cleared when the
// process object goes away.
QPointer<QProcess> &systemKeyboardProcess()
{
    static QPointer<QProcess> process;
    return process;
}

} // namespace

void installKeyComposition(QCoreApplication *application)
{
    application->installEventFilter(new XkbComposeFilter(application));
}

bool systemKeyboardInstalled()
{
    return !systemKeyboardCommand().program.isEmpty();
}

bool startSystemKeyboard()
{
    if (systemKeyboardRunning())
        return true;
    const SystemKeyboardCommand &command = systemKeyboardCommand();
    if (command.program.isEmpty() || !QCoreApplication::instance())
        return false;
    auto *process = new QProcess(QCoreApplication::instance());
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
                     &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    process->start(command.program, command.arguments);
    if (!process->waitForStarted(3000)) {
        qWarning("On-screen keyboard %s could not be started: %s", qPrintable(command.program),
                 qPrintable(process->errorString()));
        delete process;
        return false;
    }
    systemKeyboardProcess() = process;
    return true;
}

bool closeSystemKeyboard()
{
    if (!systemKeyboardRunning())
        return false;
    systemKeyboardProcess()->terminate();
    return true;
}

bool systemKeyboardRunning()
{
    const QPointer<QProcess> &process = systemKeyboardProcess();
    return process && process->state() != QProcess::NotRunning;
}

void setSystemKeyboardCommand(const QString &program, const QStringList &arguments)
{
    SystemKeyboardCommand &command = systemKeyboardCommand();
    command.program = program;
    command.arguments = arguments;
}

QString fontFilePath(const QFont &font)
{
    if (!FcInit())
        return {};
    const QByteArray family = font.family().toUtf8();
    PatternPtr pattern(FcPatternCreate());
    if (!pattern)
        return {};
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.constData()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, fontconfigWeight(font.weight()));
    FcPatternAddInteger(pattern.get(), FC_SLANT, font.italic() ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());

    FcResult result = FcResultNoMatch;
    PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
    if (!match || result != FcResultMatch || !providesFamily(match.get(), font.family()))
        return {};

    FcChar8 *file = nullptr;
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file)
        return {};
    const QFileInfo info(QString::fromUtf8(reinterpret_cast<const char *>(file)));
    if (!info.isFile())
        return {};
    return info.absoluteFilePath();
}

QString defaultBeepSound()
{
    return QString();
}

void setDefaultBeepSound(const QString &)
{
    // Linux desktops have no per-user default-beep sound to blank.
}

void lowerCurrentThreadPriority()
{
    // Linux keeps a nice value per thread; PRIO_PROCESS with a thread id sets it for
    // that thread alone.
    const auto thread = static_cast<id_t>(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, thread, 10);
}

QString defaultAudioInput()
{
    // ALSA's default device, which PulseAudio and PipeWire route to the
    // desktop's chosen input.
    return QStringLiteral("alsa://default");
}

void *reserveZeroedMemory(size_t bytes)
{
    if (bytes == 0)
        return nullptr;
    // Anonymous pages are mapped to the shared zero page until written.
    void *memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return memory == MAP_FAILED ? nullptr : memory;
}

void releaseZeroedMemory(void *memory, size_t bytes)
{
    if (memory)
        ::munmap(memory, bytes);
}

bool discardZeroedMemory(void *memory, size_t bytes)
{
    const auto page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // Only whole pages go back: a range that starts or ends inside a page
    // would not read as zeros all through.
    if (!memory || reinterpret_cast<uintptr_t>(memory) % page != 0 || bytes % page != 0)
        return false;
    return bytes == 0 || ::madvise(memory, bytes, MADV_DONTNEED) == 0;
}

void returnFreedMemory()
{
    // glibc keeps freed blocks of its heaps (and, after a large block was
    // freed once, even large ones) for reuse; trimming hands the free pages
    // back, also those in the middle of a heap.
    ::malloc_trim(0);
}

} // namespace Platform
