/* The D2XX C interface of the FTDI driver, as far as the console uses it.
 *
 * Declared here from FTDI's published D2XX programming guide (types as on Linux x86-64: DWORD and
 * ULONG are 32 bits). libkestal-d2xx.so exports exactly these functions; FTDI's own libftd2xx.so
 * exports them with the same signatures, so either library can be loaded behind the same pointers. */
#ifndef KESTAL_D2XX_H
#define KESTAL_D2XX_H

#ifdef __cplusplus
extern "C" {
#endif

typedef void* PVOID;
typedef void* LPVOID;
typedef unsigned int DWORD;
typedef DWORD* LPDWORD;
typedef unsigned int ULONG;

typedef PVOID FT_HANDLE;
typedef ULONG FT_STATUS;

/* FT_STATUS values. */
enum {
    FT_OK = 0,
    FT_INVALID_HANDLE = 1,
    FT_DEVICE_NOT_FOUND = 2,
    FT_DEVICE_NOT_OPENED = 3,
    FT_IO_ERROR = 4,
    FT_INSUFFICIENT_RESOURCES = 5,
    FT_INVALID_PARAMETER = 6,
    FT_INVALID_BAUD_RATE = 7,
    FT_DEVICE_NOT_OPENED_FOR_ERASE = 8,
    FT_DEVICE_NOT_OPENED_FOR_WRITE = 9,
    FT_FAILED_TO_WRITE_DEVICE = 10,
    FT_EEPROM_READ_FAILED = 11,
    FT_EEPROM_WRITE_FAILED = 12,
    FT_EEPROM_ERASE_FAILED = 13,
    FT_EEPROM_NOT_PRESENT = 14,
    FT_EEPROM_NOT_PROGRAMMED = 15,
    FT_INVALID_ARGS = 16,
    FT_NOT_SUPPORTED = 17,
    FT_OTHER_ERROR = 18
};

/* Flags of FT_OpenEx: what pArg1 names. */
enum { FT_OPEN_BY_SERIAL_NUMBER = 1, FT_OPEN_BY_DESCRIPTION = 2, FT_OPEN_BY_LOCATION = 4 };

/* Masks of FT_Purge. */
enum { FT_PURGE_RX = 1, FT_PURGE_TX = 2 };

/* The EEPROM image of FT_EE_Read and FT_EE_Program; only passed by address here. */
typedef struct ft_program_data FT_PROGRAM_DATA;
typedef FT_PROGRAM_DATA* PFT_PROGRAM_DATA;

FT_STATUS FT_Open(int deviceNumber, FT_HANDLE* pHandle);
FT_STATUS FT_OpenEx(PVOID pArg1, DWORD Flags, FT_HANDLE* pHandle);
FT_STATUS FT_Close(FT_HANDLE ftHandle);
FT_STATUS FT_Write(FT_HANDLE ftHandle, LPVOID lpBuffer, DWORD dwBytesToWrite, LPDWORD lpdwBytesWritten);
FT_STATUS FT_Read(FT_HANDLE ftHandle, LPVOID lpBuffer, DWORD dwBytesToRead, LPDWORD lpdwBytesReturned);
FT_STATUS FT_GetStatus(FT_HANDLE ftHandle, DWORD* lpdwAmountInRxQueue, DWORD* lpdwAmountInTxQueue,
                       DWORD* lpdwEventStatus);
FT_STATUS FT_EE_Read(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData);
FT_STATUS FT_EE_Program(FT_HANDLE ftHandle, PFT_PROGRAM_DATA pData);
FT_STATUS FT_Purge(FT_HANDLE ftHandle, ULONG Mask);

/* Pointer types for a caller that looks the functions up at run time. */
typedef FT_STATUS (*FT_Open_Func)(int, FT_HANDLE*);
typedef FT_STATUS (*FT_OpenEx_Func)(PVOID, DWORD, FT_HANDLE*);
typedef FT_STATUS (*FT_Close_Func)(FT_HANDLE);
typedef FT_STATUS (*FT_Write_Func)(FT_HANDLE, LPVOID, DWORD, LPDWORD);
typedef FT_STATUS (*FT_Read_Func)(FT_HANDLE, LPVOID, DWORD, LPDWORD);
typedef FT_STATUS (*FT_GetStatus_Func)(FT_HANDLE, DWORD*, DWORD*, DWORD*);
typedef FT_STATUS (*FT_EE_Read_Func)(FT_HANDLE, PFT_PROGRAM_DATA);
typedef FT_STATUS (*FT_EE_Program_Func)(FT_HANDLE, PFT_PROGRAM_DATA);
typedef FT_STATUS (*FT_Purge_Func)(FT_HANDLE, ULONG);

#ifdef __cplusplus
}
#endif

#endif
