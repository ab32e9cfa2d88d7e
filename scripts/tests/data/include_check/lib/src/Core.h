/*
 * Declares core() for the sources that call it across directories.
 */
#pragma once

int core();
