/*
 * Declares codec(), which text() reaches by including this header.
 */
#pragma once

int codec();
