#pragma once

#include "document/ShapePtr.h"

#include <QVector>

/// The number of questions of a lesson's page activity, over all `pages`:
/// one per tag, one per quiz card marked as a correct answer, and for each
/// group the accepted shapes that are on its page. Score boards, wrong cards
/// and the activity's helpers add none.
int activityQuestionCount(const QVector<PagePtr> &pages);
