#pragma once

/* The SMS library: sends text messages through a GSM modem on a serial port.
 * Plain C calls, looked up by name at run time, so that the program runs (and
 * says so) without the library. Every call may come from any thread; the calls
 * are serialised inside. Texts are UTF-8. */

#ifdef __cplusplus
extern "C" {
#endif

/* The identification text Sms_Connection expects. */
#define SMS_IDENTIFICATION "Corvane SMS 1"

/* Sms_Connection's output: 256 texts of up to 255 bytes each. */
#define SMS_OUTPUT_COUNT 256
#define SMS_OUTPUT_SIZE 256
typedef char SmsOutputText[SMS_OUTPUT_SIZE];

/* Opens the modem on serial port "Com<port>" at the baud rate and checks that
 * it answers, its SIM needs no PIN, and it still answers after that check.
 * 1 = connected (output[0] holds the modem's model name), 0 = failed (output[0]
 * says why). An open connection is closed first. */
int Sms_Connection(const char* identification, int port, int baud, SmsOutputText* output);

/* Closes the modem connection; 1 when one was open. */
int Sms_Disconnection(void);

/* Sends the text, of up to 4096 bytes, to the number (optional '+', 3 to 20
 * digits), as several linked messages when it is long, in UCS-2 when the 7-bit
 * alphabet cannot carry every character. Every character arrives as written.
 * Non-zero when the modem accepted every part; when not, Sms_LastSendStatus
 * says how far it got. Needs an open connection. */
int Sms_Send(const char* phone, const char* text);

/* The device of serial port "Com<port>" (1 to 32); without it port n is
 * /dev/ttyS<n-1>. 1 when taken. */
int Sms_SetPortDevice(int port, const char* device);

/* What the calling thread's last Sms_Send came to. */
#define SMS_SEND_TAKEN 0        /* the modem confirmed every part */
#define SMS_SEND_REFUSED 1      /* the modem answered a part with an error */
#define SMS_SEND_UNCONFIRMED 2  /* a part went to the modem, but its answer did not come in time:
                                   the message may have gone out */
#define SMS_SEND_NOT_SENT 3     /* nothing reached the modem: no connection, or a modem that did
                                   not ask for the part; it may go another time */
#define SMS_SEND_INVALID 4      /* a number or text that can never be sent: no number, or a text
                                   too long or that cannot be encoded; nothing reached the modem */
int Sms_LastSendStatus(void);

/* How long Sms_Send waits for the modem's answer to each part, in
 * milliseconds (30000 until set); 1 when taken. */
int Sms_SetSendTimeout(int ms);

/* Ends at once the wait for the modem's answer of every Sms_Send begun
 * before this call: each returns as not confirmed (SMS_SEND_UNCONFIRMED).
 * Later sends wait as usual. Takes no lock: for a program that ends while a
 * send hangs. 1 always. */
int Sms_CancelSend(void);

typedef int (*Sms_ConnectionFn)(const char*, int, int, SmsOutputText*);
typedef int (*Sms_DisconnectionFn)(void);
typedef int (*Sms_SendFn)(const char*, const char*);
typedef int (*Sms_SetPortDeviceFn)(int, const char*);
typedef int (*Sms_LastSendStatusFn)(void);
typedef int (*Sms_SetSendTimeoutFn)(int);
typedef int (*Sms_CancelSendFn)(void);

#ifdef __cplusplus
}
#endif
