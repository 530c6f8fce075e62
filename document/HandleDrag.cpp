/*
 * Pairs facing corner and edge handles symmetrically, so applying the lookup twice returns the
 * original index.
 */
#include "document/HandleDrag.h"

int HandleDrag::opposite(int index)
{
    switch (index) {
    case 0: return 3;
    case 3: return 0;
    case 1: return 2;
    case 2: return 1;
    case 4: return 5;
    case 5: return 4;
    case 6: return 7;
    case 7: return 6;
    default: return index;
    }
}
