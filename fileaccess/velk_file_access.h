// The file library's C interface, exported undecorated from
// libVelkFileAccess.so. Stateless: every call opens what it needs and closes
// it before returning. Integers and results are int32; paths are zero-
// terminated host file-system paths (absolute, or relative to the current
// folder); text values are Shift-JIS bytes. Usable from C and C++; no
// function lets a C++ exception out (out of memory is its failure result).
#pragma once

#include <stdint.h>

#ifdef __cplusplus
#define VELK_FILEACCESS_API extern "C" __attribute__((visibility("default")))
#else
#define VELK_FILEACCESS_API extern __attribute__((visibility("default")))
#endif

// Scene file records ("scene.scn").
VELK_FILEACCESS_API int32_t velkSaveStageInfoNum(int32_t lastIndex, const char* path);
VELK_FILEACCESS_API int32_t velkSaveStageInfo(int32_t scene, int32_t code, const char* value,
                                              int32_t length, const char* path);
VELK_FILEACCESS_API int32_t velkGetStageInfoNum(const char* path);
VELK_FILEACCESS_API int32_t velkGetStageInfo(int32_t index, void* record136, const char* path);

// Packed event files and release copies. On 0, velkConvData leaves the
// system's reason in errno (ENOMEM when memory ran out); the target is then
// as it was.
VELK_FILEACCESS_API int32_t velkConvData(const char* source, const char* target);
VELK_FILEACCESS_API int32_t velkSP_PNGCopy(const char* source, const char* target);
VELK_FILEACCESS_API int32_t velkSP_BMPCopy(const char* source, const char* target);
VELK_FILEACCESS_API int32_t velkSP_TXTCopy(const char* source, const char* target);
VELK_FILEACCESS_API int32_t velkSP_WAVCopy(const char* source, const char* target);

#ifdef __cplusplus
// Name of the temporary file velkConvData writes in the current folder.
inline constexpr const char kConvTempName[] = "convtemp.dat_";
#endif
