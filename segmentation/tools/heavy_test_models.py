#!/usr/bin/python3
"""Writes a models folder for the tests whose segmentation model takes a while to read.

The folder holds the test segmentation and matting graphs of model_tool.py under
the library's own file names; the segmentation graph carries 24 MiB of weights
that nothing uses, so a test can end a process while its load is still running.
Kept apart from model_tool.py, whose hash names the converted real models.

Usage: heavy_test_models.py --out-dir DIR --key HEX --iv HEX
"""

import argparse
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import model_tool  # noqa: E402

UNUSED_FLOATS = 6 << 20


def main(argv) -> int:
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out-dir", required=True)
    parser.add_argument("--key", required=True, help="model key, 32 hexadecimal digits")
    parser.add_argument("--iv", required=True, help="initialisation vector, 32 hexadecimal digits")
    args = parser.parse_args(argv)
    key = model_tool.parse_hex16(args.key, "key")
    iv = model_tool.parse_hex16(args.iv, "iv")

    seg = model_tool.test_seg_model(model_tool.SEG_SIZE)
    seg.graph.initializer.append(model_tool.const("unused_weights", np.zeros(UNUSED_FLOATS, dtype=np.float32)))
    model_tool.pack_model(seg, os.path.join(args.out_dir, "portrait_seg_v5.1.model"), key, iv)
    matting = model_tool.test_matting_model(model_tool.MATTING_SIZE)
    model_tool.pack_model(matting, os.path.join(args.out_dir, "portrait_matting_v5.1.model"), key, iv)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
