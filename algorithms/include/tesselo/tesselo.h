#pragma once

// Umbrella header of the tesselo image library: every export, grouped by family.
#include <tesselo/bilateral.h>
#include <tesselo/box_filter.h>
#include <tesselo/color.h>
#include <tesselo/contrast.h>
#include <tesselo/fast.h>
#include <tesselo/gaussian.h>
#include <tesselo/gradients.h>
#include <tesselo/guided_filter.h>
#include <tesselo/lab.h>
#include <tesselo/contours.h>
#include <tesselo/flood_fill.h>
#include <tesselo/log.h>
#include <tesselo/mask_ops.h>
#include <tesselo/polygon.h>
#include <tesselo/resize.h>
#include <tesselo/types.h>
#include <tesselo/utilities.h>

#include <tesselo/blobs.h>
#include <tesselo/image_metadata.h>
#include <tesselo/yuv.h>

#include <tesselo/object_detection.h>
#include <tesselo/transform.h>
#include <tesselo/warp.h>
