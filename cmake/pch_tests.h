// Precompiled header of the test programs: the core library's, and the Qt Test
// headers (with the few that most tests include beside them), which every test
// would otherwise read anew.
#pragma once
#include "pch.h"
#ifdef __cplusplus
#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#endif
