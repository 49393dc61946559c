/* Beyond D2XX: the FTDI chips that libkestal-d2xx.so can see, so that an operator can choose one
 * (kestal --list-devices). FTDI's own libftd2xx.so has no such function; look it up at run time. */
#ifndef KESTAL_CHIPS_H
#define KESTAL_CHIPS_H

#include "kestal/d2xx.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One chip; each text ends with a zero byte, cut to fit, empty where it is unknown. */
typedef struct {
    char description[128]; /* the USB product string */
    char serial[128];
    char busPath[32]; /* the USB device's name in sysfs: "1-1.2" */
    char ttys[128];   /* the kernel's serial devices of it: "/dev/ttyUSB0", several separated by ", " */
} KESTAL_CHIP;

/* Fills up to `capacity` entries of `chips` (NULL when `capacity` is 0) and sets *count to the
 * number of chips found, which may be more. */
FT_STATUS Kestal_ListChips(KESTAL_CHIP* chips, DWORD capacity, DWORD* count);

typedef FT_STATUS (*Kestal_ListChips_Func)(KESTAL_CHIP*, DWORD, DWORD*);

#ifdef __cplusplus
}
#endif

#endif
