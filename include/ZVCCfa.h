/*
 * ZVCCfa.h - Bayer demosaicing exports (ZVCCFA_*). Included by ZVCApi.h.
 * They need no camera and keep no state; they return 0, or -1 for an
 * unsupported bit count.
 */
#ifndef ZVCCFA_H
#define ZVCCFA_H

#include "ZVCDefs.h"

#endif /* ZVCCFA_H */
