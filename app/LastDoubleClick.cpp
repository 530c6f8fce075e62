#include "app/LastDoubleClick.h"

qint64 lastDoubleClickTime = 0;
