#include "app/ResourceBundles.h"

#include <QtGlobal>

// Q_INIT_RESOURCE must be used outside any namespace.
void registerResourceBundles()
{
    Q_INIT_RESOURCE(icons);
    Q_INIT_RESOURCE(styles);
    Q_INIT_RESOURCE(templates);
    Q_INIT_RESOURCE(fonts);
}
