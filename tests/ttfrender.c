/* ttfrender: a text as SDL2_ttf renders it, black (or in the colour INK)
 * on a box of one colour, for the tests to hold the program's drawing
 * against.
 *
 *   ttfrender FONTFILE POINTSIZE TEXT RRGGBB OUT.ppm [INK]
 */
#include <SDL.h>
#include <SDL_ttf.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char **argv)
{
    if (argc != 6 && argc != 7) {
        fprintf(stderr, "usage: ttfrender FONTFILE POINTSIZE TEXT RRGGBB OUT.ppm [INK]\n");
        return 2;
    }
    unsigned long box = strtoul(argv[4], NULL, 16), fg = argc == 7 ? strtoul(argv[6], NULL, 16) : 0;
    SDL_Color ink = {fg >> 16 & 255, fg >> 8 & 255, fg & 255, 255};
    SDL_Color bg = {box >> 16 & 255, box >> 8 & 255, box & 255, 255};
    TTF_Font *font = TTF_Init() == 0 ? TTF_OpenFont(argv[1], atoi(argv[2])) : NULL;
    SDL_Surface *shaded = font ? TTF_RenderUTF8_Shaded(font, argv[3], ink, bg) : NULL;
    SDL_Surface *rgb = shaded ? SDL_ConvertSurfaceFormat(shaded, SDL_PIXELFORMAT_RGB24, 0) : NULL;
    FILE *out = rgb ? fopen(argv[5], "wb") : NULL;
    if (!out) {
        fprintf(stderr, "ttfrender: %s\n", font ? SDL_GetError() : TTF_GetError());
        return 1;
    }
    fprintf(out, "P6\n%d %d\n255\n", rgb->w, rgb->h);
    for (int y = 0; y < rgb->h; y++)
        fwrite((Uint8 *)rgb->pixels + y * rgb->pitch, 3, rgb->w, out);
    return fclose(out) != 0;
}
