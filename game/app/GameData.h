// Shared game state (the ex_ globals), the five save files, the general file
// helpers and the player identifier.
//
// Every global is read and written on the engine thread, or under the engine
// lock by the host callbacks that change saved values (see Platform.h). The
// exception is ex_cImgproc, the import hand-off byte, which the photo-import
// worker and the callbacks publish with release stores and screens read with
// acquire loads.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

// ---- shared globals (widths and defaults as documented in GameData.cpp)
extern signed char ex_cLanguage;         // 0..15, default 1 (English)
extern signed char ex_cInfo[6];          // info file: reserved, sound, review, finished count, reserved x2
extern int32_t ex_nGold;                 // default 100
extern int32_t ex_nMagicItem;            // default 100
extern signed char ex_cAdditem[2];       // brush uses, spray uses (each counted up to 2)
extern signed char ex_cGametypeInfo[7];  // selected category, last picture per category
extern char ex_szUuid[38];               // 36-character identifier, then two 0 bytes
extern signed char ex_bFirst;            // 1 when this run started without an info file
extern signed char ex_cYoutube;          // title-screen creation counter
extern signed char ex_cGameType;         // 0..5 built-in category, 6 imported picture
extern char ex_szGamefile[256];          // base path of the picture to open
extern signed char ex_cImportIdx;        // import slot delivered by the host, -1 none
extern std::atomic<signed char> ex_cImgproc;  // import hand-off state, -1 idle
// The slot whose photo the running import asked the gallery for, -1 when no
// import waits for one; the picture callback reads it on the host's thread.
extern std::atomic<int> ex_nPhotoAskedSlot;
extern char ex_szVername[12];
extern char ex_szChargeMoney[6][32];
extern signed char ex_cCharge;
extern int32_t ex_nRewardGold;
extern signed char ex_cRewardAdLoad;
extern signed char ex_cReview;
extern signed char ex_cLogin;
extern unsigned char ex_cServiceMsg[2];
extern std::atomic<bool> ex_bGoldReportPosted;  // a callback's gold report waits for the next frame
extern signed char ex_bExitSent;                // doExit was called in this run
extern const int32_t ex_nMagicBuyGold[4][2];    // (items granted, price in gold)

// Restores every global above to its compiled-in default and forgets the
// save-file paths (tests start each case from a fresh process state).
void ex_resetGlobals();

// ---- save files (in the engine's writable directory)
bool ex_inforead();
bool ex_infowrite();
bool ex_itemgoldread();
bool ex_itemgoldwrite();
// True once ex_itemgoldread has run (the launch's, or a host callback's before it).
bool ex_itemFileRead();
bool ex_uuidInforead();
bool ex_uuidInfowrite();  // always creates a new identifier first
bool ex_typeinforead();
bool ex_typeinfowrite();
bool ex_additemread();
bool ex_additemwrite();
// Forgets the five paths, so the next read builds them again from the writable directory.
void ex_forgetSaveFilePaths();
// Brings every value read from the save files into its range (category 0-5,
// picture 0-49, review 0-2, finished count 0-3, free uses 0-2, gold and
// items not negative, sound on only when exactly 1). Launch calls it once
// after reading them.
void ex_clampSaveValues();
// Writes are queued to the background writer and these functions answer
// true when queued. A failed write keeps its bytes in the writer, which reads
// of the file return meanwhile; they are written again a second later, at
// the next change, in ex_flushSaveFiles (the background, the end), until the disk
// takes them. After a few seconds of failing the player gets one toast
// (message kMsgCannotSave), again only after a success and a new failure.
// ex_itemSavePending() is true until the item values in memory are on disk.
bool ex_itemSavePending();
// Engine thread: reports gold and magic items to the host (doGoldItemChanges)
// once the item file holds them: at once when nothing is pending, else once
// for all the changes made meanwhile, when the writer's answer that the file
// has landed comes back to the engine thread (a frame or two later; no frame
// waits for it), else when a retry lands; so the host never hears values the
// next launch would not read.
void ex_reportGoldItems();
// Waits (at most the writer's limit, about a second) for the queued saves,
// then once more for a retry of those that failed; true when everything is
// on disk. What is left stays queued or failed, to be written later.
bool ex_flushSaveFiles();

// ---- file helpers (picture, progress and import files)
bool ex_file_exist(const char* path);
int ex_file_read(const char* path, void* buffer, int length);
// Replaces the file atomically (temporary file + rename) on the background
// writer; a failure is retried as above. Reads see the latest bytes saved.
void ex_file_write(const char* path, const void* data, int length);
// Drops the file's writes not yet made, then removes it; false when nothing was removed.
bool ex_file_remove(const char* path);

// ---- player identifier: writes 36 characters and a 0 into buffer (>= 37 bytes)
bool M_Create_UUID(char* buffer);

// ---- the wall clock the game reads (identifiers, seeding, policy times).
// Tests replace it; an empty function restores the system clock.
struct ex_Time {
    int64_t sec;   // seconds since 1970
    int64_t usec;  // microseconds 0..999999
};
ex_Time ex_clock_now();
void ex_clock_set(std::function<ex_Time()> clock);
