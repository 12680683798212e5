/*
 * Declares the standard's pixel structs in RGBA and RGB forms for four channel types: the B, S, F
 * and D suffixes stand for unsigned char, unsigned short, float and double. Image data is read as
 * arrays of these.
 */
#ifndef QUENATIX_OFX_API_PIXELS_H
#define QUENATIX_OFX_API_PIXELS_H
/* Pixel structs of the standard: channels in r, g, b, a order. */

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OfxRGBAColourB { unsigned char r, g, b, a; } OfxRGBAColourB;
typedef struct OfxRGBAColourS { unsigned short r, g, b, a; } OfxRGBAColourS;
typedef struct OfxRGBAColourF { float r, g, b, a; } OfxRGBAColourF;
typedef struct OfxRGBAColourD { double r, g, b, a; } OfxRGBAColourD;
typedef struct OfxRGBColourB { unsigned char r, g, b; } OfxRGBColourB;
typedef struct OfxRGBColourS { unsigned short r, g, b; } OfxRGBColourS;
typedef struct OfxRGBColourF { float r, g, b; } OfxRGBColourF;
typedef struct OfxRGBColourD { double r, g, b; } OfxRGBColourD;

#ifdef __cplusplus
}
#endif

#endif
