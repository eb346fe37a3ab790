/* A user program of the channel manager: reads one value of a named channel.
 *
 *   chm_example <configuration.chf> <channel name>
 *
 * For example, from the installation's base folder on the default bench:
 *
 *   bin/chm_example chf/sample.chf "Tank level"
 *
 * It loads the channel configuration, resets the configured boards onto the Zox image that
 * KRT32 uses (a board that runs its ROM Zox cannot start a RAM one), opens the channel
 * (the channel manager installs its module driver), reads the channel once as a signed
 * 16-bit value, prints it and closes the channel. A failing step prints the channel
 * manager's text for its result and ends the program with that result. */
#include <stdio.h>

#include "chm_api.h"
#include "qvxw32.h"

/* Prints the text of a failed step's result; the result becomes the exit code. */
static int Failed(const char* step, int result) {
  char text[CHM_TEXT_SIZE];
  chm_get_error_string(result, text);
  printf("%s: %s (%d)\n", step, text, result);
  return result;
}

int main(int argc, char** argv) {
  int result;
  int handle = 0;
  SHORT value;
  if (argc != 3) {
    fprintf(stderr, "usage: %s <configuration.chf> <channel name>\n", argv[0]);
    return 2;
  }
  if ((result = chm_init_config(argv[1])) != CHM_OK) return Failed("chm_init_config", result);
  if ((result = chm_init_boards(1)) != CHM_OK) return Failed("chm_init_boards", result);
  if ((result = chm_open_channel(argv[2], &handle)) != CHM_OK) return Failed("chm_open_channel", result);
  value = mdd8_read_channel_short((DWORD)handle);
  printf("%s: %d\n", argv[2], (int)value);
  if ((result = chm_close_channel(argv[2])) != CHM_OK) return Failed("chm_close_channel", result);
  return 0;
}
