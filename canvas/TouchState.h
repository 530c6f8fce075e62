#pragma once

#include "document/ShapePtr.h"

#include <QPointF>
#include <QtGlobal>

/// Phase of a gesture, passed with the GestureRecognizer's signals. Tap,
/// double tap, hold and swipe are always GestureFinished; pan and pinch go
/// through started, updated and finished.
enum GestureState {
    GestureNone = 0,
    GestureStarted = 1,
    GestureUpdated = 2,
    GestureFinished = 3
};

/// The recognizer's record of one live contact. Owned by the GestureRecognizer;
/// the pointers its signals carry are valid only during the signal call.
/// Positions are ContactPoint::pos() values: widget pixels after any transform
/// the owner set on the contacts.
struct TouchState
{
    int id = 0;              ///< contact id (-42 for the mouse)
    ShapePtr shape;          ///< shape the contact belongs to, null for none
    QPointF startPos;        ///< position at creation
    QPointF lastPos;         ///< position at the previous processed event
    QPointF pos;             ///< current position
    int shapeTouchCount = 0; ///< most contacts seen at once on the same shape, minus released ones
    double distance = 0.0;   ///< travelled distance, px
    GestureState gestureState = GestureNone;
    qint64 startTime = 0;    ///< Clock::nowMs() at creation
    bool routed = false;     ///< the contact's input goes to its shape
    QPointF panCatchUp;      ///< the way before the pan began (the move threshold), for its first move
};
