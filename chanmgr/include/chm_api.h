/* QVXCHM's programming interface: the channel configuration of a process, its boards and
 * its named channels, for user programs (C or C++) and for the main program.
 *
 * A user program loads its channel-configuration file with chm_init_config, starts or
 * resets the configured boards with chm_init_boards, opens each channel it uses with
 * chm_open_channel (which installs the channel's module driver when its task is free),
 * reads and writes through QVXW32's mdd8_ calls with the handle it got, and ends with
 * chm_close_channel. Every function returns one of the CHM_ codes below; for
 * CHM_BOARD_ERROR, chm_get_error_string gives the board library's text once.
 *
 * A user program links QVXCHM and QVXW32 from the installation's bin folder (ChanAid1 lies
 * beside them there) and may itself lie in any folder.
 *
 * Texts handed out go into caller buffers of CHM_TEXT_SIZE characters. */
#ifndef CHM_API_H
#define CHM_API_H

#ifdef __cplusplus
#define CHM_API extern "C" __attribute__((visibility("default")))
#else
#define CHM_API __attribute__((visibility("default")))
#endif

/* The calling convention of the exports (the platform's only one). */
#define CHM_CALL

/* The size of every text buffer handed to the functions. */
#define CHM_TEXT_SIZE 1000

/* Result codes. */
#define CHM_OK 0
#define CHM_UNKNOWN 1          /* cancelled, refused, or not found */
#define CHM_NOT_DEFINED 2      /* channel name not configured, or channel not configured yet */
#define CHM_CONFIG_ERROR 3     /* the channel's parent or board is not configured */
#define CHM_MDD_ERROR 4        /* another program is installed at the driver's task */
#define CHM_NOT_REACTING 6     /* the board does not react, or is of no known type */
#define CHM_FILE_ERROR 7       /* a file could not be opened or created */
#define CHM_INIT_ERROR 8       /* never returned */
#define CHM_BOARD_ERROR 9      /* the board library reported an error */
#define CHM_DEVICE_UNKNOWN (-1) /* chm_get_device_name: no such device type */

/* ---- the configuration ---- */

/* Replaces the configuration by the file at path (a Windows path, or a host path from "/");
 * an empty path gives an empty, unnamed configuration. CHM_OK, CHM_FILE_ERROR (a damaged
 * file leaves the configuration) or CHM_CONFIG_ERROR when ChanAid1 could not be loaded (the
 * file is read, but none of its channels can be opened). */
CHM_API int CHM_CALL chm_init_config(const char* path);
/* Writes the configuration to path: CHM_OK or CHM_FILE_ERROR. */
CHM_API int CHM_CALL chm_save_config(const char* path);
/* Copies the configuration's name (its file's path). CHM_OK. */
CHM_API int CHM_CALL chm_get_config_name(char* buffer);
/* Lets the user configure the named channel: CHM_OK when confirmed, CHM_UNKNOWN when
 * cancelled, open or of no known parent type, CHM_NOT_DEFINED for an unknown name. */
CHM_API int CHM_CALL chm_config_channel(const char* name);

/* Writes the INS file that installs the configuration's module drivers and the channel
 * manager's board task (at the task number given) with its channel records: CHM_OK,
 * CHM_FILE_ERROR when the file cannot be written, or -1 for a board of no known type (the
 * boards before it are in the file) or for a task number outside 0 to 65535 (nothing is
 * written). */
CHM_API int CHM_CALL chm_create_insfile(const char* path, int task);

/* Lets the user configure the board with the card number, or the module in the slot of
 * that board: CHM_OK after OK; CHM_UNKNOWN when cancelled or when there is no such record. */
CHM_API int CHM_CALL chm_config_board(int card);
CHM_API int CHM_CALL chm_config_module(int card, int slot);

/* Shows the channel manager's main window, modally: the File page, the Module View and the
 * Channel View (mode 16: the Module View first, 32: the Channel View first). OK saves the
 * configuration, Cancel reads it again from its file. The other arguments are not used.
 * CHM_OK. */
CHM_API int CHM_CALL chm_show_config(int mode, int reserved1, int reserved2, int reserved3);

/* ---- boards and drivers ---- */

/* Starts (mode 0) or resets (mode 1) every configured board: CHM_OK or CHM_BOARD_ERROR. */
CHM_API int CHM_CALL chm_init_boards(int mode);
/* Starts the channel's board and installs its module driver when the task is free:
 * CHM_OK, CHM_CONFIG_ERROR, CHM_MDD_ERROR, CHM_NOT_REACTING or CHM_BOARD_ERROR. */
CHM_API int CHM_CALL chm_install_mdd(const char* name);

/* ---- channels ---- */

/* Opens the named channel (installing its driver first) and gives its handle for the
 * mdd8_ calls; an open channel gives its handle again. *handle is 0 unless CHM_OK. */
CHM_API int CHM_CALL chm_open_channel(const char* name, int* handle);
/* The same, handing a, b and c on to the driver's open with a callback. */
CHM_API int CHM_CALL chm_open_channel_callback(const char* name, int* handle, int a, int b, int c);
/* Closes the named channel when it is open: CHM_OK, CHM_NOT_DEFINED, CHM_CONFIG_ERROR or
 * CHM_BOARD_ERROR (the channel counts as closed even then). */
CHM_API int CHM_CALL chm_close_channel(const char* name);

/* ---- queries ---- */

CHM_API int CHM_CALL chm_get_number_of_channels(int* count);
CHM_API int CHM_CALL chm_get_number_of_boards(int* count);
/* The name of the channel at index (0 to count - 1): CHM_OK or CHM_UNKNOWN. */
CHM_API int CHM_CALL chm_get_channel_name(int index, char* buffer);
/* Card number and type id of the channel's board: CHM_OK or CHM_UNKNOWN. */
CHM_API int CHM_CALL chm_get_channel_board(const char* name, int* card, int* boardType);
CHM_API int CHM_CALL chm_get_channel_device_type(const char* name, int* deviceType);
/* The size of the channel's parameter set in bytes, and the set itself. */
CHM_API int CHM_CALL chm_get_channel_cps_size(const char* name, int* size);
CHM_API int CHM_CALL chm_get_channel_cps_data(const char* name, void* buffer);
/* The driver task the channel opens at: CHM_OK or CHM_CONFIG_ERROR. */
CHM_API int CHM_CALL chm_get_channel_mdd_task(const char* name, int* task);
/* The type name and type id of the channel's board or module: CHM_OK or CHM_NOT_DEFINED. */
CHM_API int CHM_CALL chm_get_channel_parent_type(const char* name, char* typeName, int* typeId);

/* ---- errors, help and names ---- */

/* The pending board error as class * 256 + code, 0 when none. Flags bit 0 leaves it
 * pending; bit 1 shows no box. */
CHM_API int CHM_CALL chm_get_error_handler(unsigned flags, const char* caption);
/* Copies the text of a result code; for CHM_BOARD_ERROR the text of the last board error,
 * which is then forgotten. CHM_OK. */
CHM_API int CHM_CALL chm_get_error_string(int code, char* buffer);
/* Shows a topic (a page name; empty for the default page) of a help file. CHM_OK. */
CHM_API int CHM_CALL chm_show_help(const char* helpFile, const char* topic, int reserved);
/* The name of a device type ("TRIGGER" for 0x301): CHM_OK, or CHM_DEVICE_UNKNOWN with the
 * text "Unknown device". */
CHM_API int CHM_CALL chm_get_device_name(int deviceType, char* buffer);

#endif
