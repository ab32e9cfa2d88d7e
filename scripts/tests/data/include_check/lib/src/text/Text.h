/*
 * Declares text(), whose result depends on both core() and codec().
 */
#pragma once

int text();
