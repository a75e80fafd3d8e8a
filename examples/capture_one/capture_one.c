/* A small application of the library: plugs one simulated camera, finds it,
 * captures one colour frame and prints its size and mean colour. */
#include <stdio.h>
#include <stdlib.h>

#include "ZVCApi.h"
#include "ZVCSim.h"

int main(void) {
  /* Without a camera on the machine: an IMX174 colour camera looking at
   * orange, in path slot 0 of the simulated driver. */
  ZVCSim_PlugCamera(0, 86, 1, 0x1418, 0x1803);
  ZVCSim_SetScene(0, ZVCSIM_SCENE_UNIFORM, 0xFF8000);

  if (ZVC_Init() != 1 || ZVC_DeviceGetCount() < 1) {
    fprintf(stderr, "no camera\n");
    return 1;
  }
  int width = 0, height = 0, bits = 0;
  ZVC_CaptureGetSizeEx(0, &width, &height, &bits);
  unsigned char* image = malloc((size_t)width * height * bits / 8);
  const int ret = image != NULL ? ZVC_CaptureRgbData(0, image) : -2;
  if (ret == 1) {
    /* Pixels are blue, green, red from the bottom row up. */
    unsigned long long sum[3] = {0, 0, 0};
    const size_t pixels = (size_t)width * height, step = bits / 8;
    for (size_t i = 0; i < pixels; ++i) {
      for (int c = 0; c < 3; ++c) sum[c] += image[i * step + c];
    }
    printf("captured %d x %d, %d bits: mean red %llu, green %llu, blue %llu\n", width, height, bits, sum[2] / pixels,
           sum[1] / pixels, sum[0] / pixels);
  } else {
    char text[64] = "";
    ZVC_GetErrorInfo(ret, text); /* the longest text has 43 characters */
    fprintf(stderr, "capture failed: %d %s\n", ret, text);
  }
  free(image);
  ZVC_UnInit();
  return ret == 1 ? 0 : 1;
}
