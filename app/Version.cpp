/*
 * Hands out the KL_VERSION text fixed when the program was built.
 */
#include "app/Version.h"

const char *applicationVersion()
{
    return KL_VERSION;
}
