#pragma once

// What the ward schedule's text writer and reader share.

#include <QString>

namespace ScheduleForm {

/// The key of an imported text of type `type` as the schedule keeps it: the
/// category number's text, 0 for a type that is no whole number from 0.
QString importedKey(double type);

} // namespace ScheduleForm
