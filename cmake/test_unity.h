// Included by the file of a merged test program (cmake/KlTesting.cmake) after
// the includes of its sources and before the sources themselves, each of which
// is compiled inside a namespace of its own, KL_TEST_UNIT:
// - QTEST_MAIN, QTEST_GUILESS_MAIN and QTEST_APPLESS_MAIN make the source's
//   klTestMain() instead of main(), with the same body as Qt's;
// - Q_DECLARE_METATYPE, which must specialize QMetaTypeId outside any namespace,
//   names the type through an alias in the source's namespace, leaves the
//   namespace for the specialization and enters it again; the type keeps the
//   name it is written with;
// - klRunTest() is the program's main(): it runs the test it was started as
//   (bin/<test name> is a hard link to the program), or, started under its own
//   name, the test named by its first argument.
#pragma once

#include <QtTest/QtTest>

#include <cstdio>
#include <cstring>
#include <unistd.h>

#undef QTEST_MAIN
#define QTEST_MAIN(TestObject)                                                            \
    int klTestMain(int argc, char *argv[])                                                \
    {                                                                                     \
        QTEST_MAIN_IMPL(TestObject)                                                       \
    }

#undef QTEST_GUILESS_MAIN
#define QTEST_GUILESS_MAIN(TestObject)                                                    \
    int klTestMain(int argc, char *argv[])                                                \
    {                                                                                     \
        TESTLIB_SELFCOVERAGE_START(#TestObject)                                           \
        QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();                \
        QCoreApplication app(argc, argv);                                                 \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                          \
        TestObject tc;                                                                    \
        QTEST_SET_MAIN_SOURCE_PATH                                                        \
        return QTest::qExec(&tc, argc, argv);                                             \
    }

#undef QTEST_APPLESS_MAIN
#define QTEST_APPLESS_MAIN(TestObject)                                                    \
    int klTestMain(int argc, char *argv[])                                                \
    {                                                                                     \
        TESTLIB_SELFCOVERAGE_START(TestObject)                                            \
        TestObject tc;                                                                    \
        QTEST_SET_MAIN_SOURCE_PATH                                                        \
        return QTest::qExec(&tc, argc, argv);                                             \
    }

#define KL_TEST_CONCAT2(a, b) a##b
#define KL_TEST_CONCAT(a, b) KL_TEST_CONCAT2(a, b)
#undef Q_DECLARE_METATYPE
#define Q_DECLARE_METATYPE(...)                                                           \
    KL_TEST_DECLARE_METATYPE(KL_TEST_CONCAT(klMetaType, __LINE__), #__VA_ARGS__, __VA_ARGS__)
// As Qt's Q_DECLARE_METATYPE_IMPL, for the alias Alias of the type.
#define KL_TEST_DECLARE_METATYPE(Alias, Name, ...)                                        \
    using Alias = __VA_ARGS__;                                                            \
    }                                                                                     \
    template <>                                                                           \
    struct QMetaTypeId<KL_TEST_UNIT::Alias>                                               \
    {                                                                                     \
        enum { Defined = 1 };                                                             \
        static int qt_metatype_id()                                                       \
        {                                                                                 \
            static QBasicAtomicInt metatype_id = Q_BASIC_ATOMIC_INITIALIZER(0);           \
            if (const int id = metatype_id.loadAcquire())                                 \
                return id;                                                                \
            const int newId = qRegisterMetaType<KL_TEST_UNIT::Alias>(                     \
                Name, reinterpret_cast<KL_TEST_UNIT::Alias *>(quintptr(-1)));             \
            metatype_id.storeRelease(newId);                                              \
            return newId;                                                                 \
        }                                                                                 \
    };                                                                                    \
    namespace KL_TEST_UNIT {

struct KlTestEntry
{
    const char *name;
    int (*run)(int argc, char *argv[]);
};

inline int klRunTest(const KlTestEntry *tests, std::size_t count, int argc, char *argv[])
{
    // The file the process runs: the hard link's own name, not its target's.
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    path[length > 0 ? length : 0] = '\0';
    const char *slash = std::strrchr(path, '/');
    const char *name = slash ? slash + 1 : path;
    for (std::size_t i = 0; i < count; ++i) {
        if (std::strcmp(tests[i].name, name) == 0)
            return tests[i].run(argc, argv);
    }
    if (argc > 1) {
        for (std::size_t i = 0; i < count; ++i) {
            if (std::strcmp(tests[i].name, argv[1]) == 0) {
                argv[1] = argv[0];
                return tests[i].run(argc - 1, argv + 1);
            }
        }
    }
    std::fprintf(stderr, "%s holds the tests", name);
    for (std::size_t i = 0; i < count; ++i)
        std::fprintf(stderr, " %s", tests[i].name);
    std::fprintf(stderr, "; start it as bin/<test> or with the test's name as its first argument\n");
    return 2;
}
