/*
 * ZVCDraw.h - the drawing layer of the camera library (libZVCApi64.so).
 *
 * On Linux a preview window is a surface the application (or a test) makes
 * here: the handle it gets back is what ZVC_PreviewSetPos takes, and the
 * preview draws its frames into the rectangle set there. The pixels can be
 * read back at any time. The extended preview callback receives a device
 * context on a copy of the frame; ZVCDraw_SetPixel and ZVCDraw_FillRect
 * draw on it, and what is drawn becomes part of the frame. The clipboard
 * holds at most one image, as a packed DIB (a 40-byte BITMAPINFOHEADER,
 * the palette for 8 bits, then the pixels).
 *
 * Functions answer 1 on success, -1 for a bad argument or unknown handle,
 * -8 when the operation is not possible now.
 */
#ifndef ZVCDRAW_H
#define ZVCDRAW_H

#include "ZVCApi.h"

/* A window surface of nWidth x nHeight pixels, all black; null for a size
 * below 1 or above 16384, or without memory. */
ZVC_EXPORT ZVC_HWND ZVCDraw_CreateWindow(int nWidth, int nHeight);
/* Destroys a window surface; drawing into it afterwards draws nothing. */
ZVC_EXPORT int ZVCDraw_DestroyWindow(ZVC_HWND hWnd);
/* The surface's size. */
ZVC_EXPORT int ZVCDraw_GetWindowSize(ZVC_HWND hWnd, int* pnWidth, int* pnHeight);
/* Copies the surface's pixels, top row first, 4 bytes per pixel in the
 * order blue, green, red, 0: nBufferBytes must hold width x height x 4. */
ZVC_EXPORT int ZVCDraw_GetWindowPixels(ZVC_HWND hWnd, uint8_t* pBgrx, uint32_t nBufferBytes);
/* How many images have been drawn into the window so far. */
ZVC_EXPORT int ZVCDraw_GetWindowDrawCount(ZVC_HWND hWnd, uint32_t* pnCount);

/* Drawing on a device context (x from the left, y from the top); colour
 * 0x00RRGGBB. Pixels outside the context's bitmap are clipped. */
ZVC_EXPORT int ZVCDraw_SetPixel(ZVC_HDC hDC, int x, int y, uint32_t rgb);
ZVC_EXPORT int ZVCDraw_FillRect(ZVC_HDC hDC, int x, int y, int nWidth, int nHeight, uint32_t rgb);

/* The clipboard. While an application holds it open, nobody else can put
 * an image on it (-8). */
ZVC_EXPORT int ZVCDraw_ClipboardOpen(void);
ZVC_EXPORT int ZVCDraw_ClipboardClose(void);
/* Removes the image (works whether or not the clipboard is open). */
ZVC_EXPORT int ZVCDraw_ClipboardClear(void);
/* The image on the clipboard: *pnDibBytes gets its size; with a buffer
 * large enough it is copied too (pDib may be null to ask the size).
 * 1; -8 when the clipboard holds no image (*pnDibBytes = 0); -1 for a null
 * pnDibBytes or a buffer too small. */
ZVC_EXPORT int ZVCDraw_ClipboardGetDib(uint8_t* pDib, uint32_t nBufferBytes, uint32_t* pnDibBytes);

#endif /* ZVCDRAW_H */
