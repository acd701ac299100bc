// The exported interface of the TARV_AIR engine library.
//
// Every argument is passed by reference; arrays are contiguous and 1-based on
// the engine side (element 1 is at the address passed) and must be at least as
// large as the dimension given in the comment. Neither routine returns a value.
#ifndef TARV_AIR_H
#define TARV_AIR_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(TARV_AIR_BUILDING)
#define TARV_AIR_API __attribute__((visibility("default")))
#else
#define TARV_AIR_API
#endif

// Stores the engine's interface version (500) in *version.
TARV_AIR_API void TarvAir_Version(int32_t* version);

// Transforms one station. The 52 arguments, in order.
TARV_AIR_API void TARV_AIR(
    double* DB,          /*  1 [150] channel amplitudes (in/out)           */
    int32_t* NCH,        /*  2 number of channels                          */
    double* R,           /*  3 horizontal Tx-Rx separation (in/out)        */
    double* DEL0,        /*  4 vertical Tx-Rx offset                       */
    double* ALT,         /*  5 transmitter altitude (in/out)               */
    double* ALT0,        /*  6 reference altitude (in/out)                 */
    double* PCERR0,      /*  7 default percentage error                    */
    double* SDMIN0,      /*  8 default minimum amplitude (in/out)          */
    double* SIG1,        /*  9 starting conductivity S/m (in/out)          */
    double* T,           /* 10 [150] channel times s                       */
    double* PULSE,       /* 11 pulse length s                              */
    int32_t* NS,         /* 12 pulse samples                               */
    double* WN,          /* 13 half-sine angular frequency                 */
    double* CHW,         /* 14 [150] channel widths s                      */
    int32_t* NTIMES,     /* 15 entries of T                                */
    int32_t* IHC,        /* 16 height-correction option (in/out)           */
    double* PERT0,       /* 17 perturbation                                */
    int32_t* ITMAX,      /* 18 iteration limit                             */
    double* TOL,         /* 19 tolerance                                   */
    double* SIG1MAX,     /* 20 maximum conductivity S/m                    */
    int32_t* ISHARP,     /* 21 sharpening option (in/out)                  */
    int32_t* LINE,       /* 22 flightline                                  */
    double* COEFF,       /* 23                                             */
    double* Z0,          /* 24                                             */
    double* X,           /* 25 easting                                     */
    double* Y,           /* 26 northing                                    */
    double* DIST,        /* 27 distance along line                         */
    double* Q11,         /* 28 [51] characteristic-curve spline c1 (out)   */
    double* Q12,         /* 29 [51] c2 (out)                               */
    double* Q13,         /* 30 [51] c3 (out)                               */
    double* ValsMisc1,   /* 31 [51] packed values (in/out)                 */
    double* ValsMisc2,   /* 32 [51]                                        */
    double* ValsMisc3,   /* 33 [51]                                        */
    double* ROFF,        /* 34 turn-off delay, us on first call (in/out)   */
    double* RON,         /* 35 turn-on delay, us on first call (in/out)    */
    int32_t* MODE,       /* 36 receiver component                          */
    int32_t* IDAT,       /* 37 data type                                   */
    double* PERIOD,      /* 38 base period s                               */
    double* CONDY,       /* 39 [161] conductivities mS/m (in/out)          */
    double* Z,           /* 40 [161] depths m (in/out)                     */
    int32_t* MCHAN,      /* 41 number of output pairs (in/out)             */
    double* TXMOMi,      /* 42 transmitter moment A m^2                    */
    double* DELTA,       /* 43 pulse sampling interval s                   */
    int32_t* ISTART,     /* 44 call state (in/out)                         */
    int32_t* IPRINT,     /* 45 print level                                 */
    int32_t* ISTEP,      /* 46 system and response type (in/out)           */
    double* RXAREA,      /* 47 receiver area m^2                           */
    int32_t* IERR,       /* 48 error code (out)                            */
    int32_t* ParamV3Flag,/* 49 1 for a V3 parameter file                   */
    int32_t* NTXI,       /* 50 waveform samples (in/out)                   */
    double* TTXI,        /* 51 [200] waveform sample times s               */
    double* TXI);        /* 52 [200] waveform currents (in/out)            */

#ifdef __cplusplus
}
#endif

#endif
