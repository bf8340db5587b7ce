// The distortion harness: turns rendered frames into the pictures a receiver gets from a
// recording, a screen capture or a camera, seeded so every run gives the same pictures.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "core/geometry.h"
#include "core/transmitter.h"

namespace korvane::codec::tools {

struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> px;  // RGBA
    Image() = default;
    Image(int width, int height)
        : w(width), h(height), px(static_cast<size_t>(width) * height * 4, 0) {
        for (size_t i = 3; i < px.size(); i += 4) px[i] = 255;
    }
};

// The raster of the transmitter's current frame as an image. Precondition: a file has been
// finished, so there is a frame to render.
Image raster_of(Transmitter& tx);

// H0 identity, H1 recording, H2 screen capture (screen_shot at the capture's own size),
// H3 camera (camera_scene at 1280 x 720); kLens: the symbol filling a wide-angle camera's
// view, bowed by its lens, then compressed like a recording.
enum class Profile { kH0, kH1, kH2, kH3, kLens };

inline constexpr int kFrameSide = 512;

// Maps `src` into a w x h picture through `dst_to_src`, averaging `ss` x `ss` samples
// per pixel; pixels that map outside `src` keep `background` (black when empty).
Image warp(const Image& src, const Homography& dst_to_src, int w, int h, const Image* background,
           int ss);
Image resize(const Image& src, int w, int h);
void blur(Image& img, double sigma);
void chroma_420(Image& img);
// Quantises 8x8 DCT blocks of Y and of the 4:2:0 chroma planes like JPEG at `quality`.
void block_compress(Image& img, int quality);
void colour_cast(Image& img, const double gain[3], const double offset[3], double gamma);
void vignette(Image& img, double strength);
void noise(Image& img, double sigma, std::mt19937& rng);
// A busy scene to put behind the symbol: rectangles, stripes and text-like blocks.
Image clutter(int w, int h, std::mt19937& rng);
// Pictures without a symbol: 0 noise, 1 text-like, 2 a smooth photo-like scene.
Image no_symbol(int kind, std::mt19937& rng);
// Barrel distortion about the picture's centre, as a wide-angle lens draws it: the point at
// distance r from the centre shows what lies at r (1 + k r^2 / R^2), R the half diagonal.
Image bow(const Image& src, double k);
Image blend(const Image& a, const Image& b);
Image tear(const Image& a, const Image& b, int row);

// One picture of `raster` under `profile`, drawn from `rng`: 512 x 512 for H0, H1 and the
// lens, the capture's own size for H2 and H3.
Image distort(Profile profile, const Image& raster, std::mt19937& rng);

// Colour crosstalk: each channel takes `k` of each other channel (then clipped), as a
// camera whose colour filters overlap sees the screen.
void crosstalk(Image& img, double k);
// Saturation times `s` about each pixel's luma (s = 1 keeps the picture).
void desaturate(Image& img, double s);

// A camera looking at the screen that shows the symbol.
struct CameraShot {
    int w = 1280, h = 720;
    double height_share = 0.6;    // symbol height over picture height, before perspective
    double yaw = 0, pitch = 0;    // degrees the screen turns about its vertical and
                                  // horizontal axes, seen from the camera
    double roll = 0;              // degrees in the picture plane
    double blur = 0.8;            // sigma in pixels of the picture
    double crosstalk = 0, saturation = 1;
    double gain[3] = {1, 1, 1}, offset[3] = {0, 0, 0}, gamma = 1;
    double vignette = 0, noise = 0;
    int jpeg = 0;                 // quality; 0 leaves the picture uncompressed
    double cx = 0.5, cy = 0.5;    // where the symbol's centre falls, as shares of w and h
};
// The picture the camera takes: the raster on the screen plane, seen through a pinhole of
// 65 degrees horizontal view, in front of clutter.
Image camera_shot(const Image& raster, const CameraShot& shot, std::mt19937& rng);

// A hand-held camera: the symbol at 30-90 % of the picture's height, turned up to 15
// degrees each way, rolled by up to 5 degrees and a quarter turn, blur, colour cast, gamma,
// vignetting, noise and JPEG at quality 70-90.
CameraShot camera_scene(std::mt19937& rng);

// A capture of a desktop of `desk_w` x `desk_h` on which the page shows the raster at a CSS
// width of `css_width` pixels (the browser scales the canvas by nearest neighbour, as its
// pixelated rendering asks), somewhere over other windows.
Image screen_shot(const Image& raster, int desk_w, int desk_h, int css_width, std::mt19937& rng);

// What the receiving page hands the decoder for one captured picture: today's page draws
// the whole picture into a 512 x 512 square with smoothing.
Image squash_512(const Image& picture);

}  // namespace korvane::codec::tools
