#pragma once

#include <QByteArray>

class QPainterPath;

// The byte form in which lessons keep the filled area of an erased stroke
// piece: Qt's QDataStream form of a QPainterPath at stream version 18, big
// endian (element count as 32-bit integer; per element its type as 32-bit
// integer and x, y as 64-bit doubles; then the index of the current subpath's
// first element and the fill rule as 32-bit integers).
//
// Lesson files come from anywhere, so reading does not trust the data: Qt's
// own reader allocates whatever count it is given and checks the element
// types only by assertions. Pure functions, safe on any thread.

/// The path in that form, byte for byte as QDataStream writes it.
QByteArray painterPathToBytes(const QPainterPath &path);

/// Reads a path written by painterPathToBytes. The data must be exactly
/// 12 + 20 x count bytes (4 for an empty path), the element types 0 to 3 with
/// every curve element followed by its two control-data elements and a first
/// element that moves, the subpath index inside the element list, the fill
/// rule 0 (odd-even) or 1 (winding) and every coordinate finite. Anything
/// else returns false and leaves `path` empty.
bool painterPathFromBytes(const QByteArray &data, QPainterPath *path);
