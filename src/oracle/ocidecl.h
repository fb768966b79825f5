// Our own declarations of the Oracle Call Interface, written from the published
// interface description. The product binds every entry point at run time through
// the function-pointer types below; the stand-in client implements the same
// prototypes (VX_OCI_PROTOTYPES), so both sides agree on every signature. The
// constant values are the published ones: a real client library must accept them.
#pragma once

#include <cstddef>

extern "C" {

// ---- Scalar types -------------------------------------------------------------
typedef unsigned char ub1;
// These aliases take their widths from the host's C types: ub1/sb1 are chars, ub2/sb2 shorts and
// ub4/sb4 ints, so ub4 is 32 bits exactly where int is, and a caller's ub4* length arguments rely
// on that.
typedef signed char sb1;
typedef unsigned short ub2;
typedef signed short sb2;
typedef unsigned int ub4;
typedef signed int sb4;
// sword is the status type returned by every entry point in the list below except
// OCIClientVersion, which is declared void, so status checks compare an int against the
// return-code constants.
typedef int sword;
typedef unsigned int uword;
typedef int eword;
// OraText is unsigned char, so std::string data or string literals need a reinterpret_cast to
// const OraText* before they can be passed as statement text, user names or bind placeholders.
typedef unsigned char OraText;
typedef OraText oratext;
// boolean is a plain int, so the out flags of OCILobFileExists, OCILobIsOpen, OCILobFileIsOpen and
// OCILobLocatorIsInit must point at an int-sized variable, not at a C++ bool.
typedef int boolean;
// dvoid is void, so any object pointer converts to a dvoid* parameter implicitly, while a dvoid**
// out parameter such as OCIHandleAlloc's hndlpp needs an explicit cast from the address of a typed
// handle pointer like OCIError**.
typedef void dvoid;

// ---- Opaque handles and descriptors -------------------------------------------
typedef struct OCIEnv OCIEnv;
// The handle structs are declared but never defined, so code can only hold pointers to them; each
// kind is still a distinct type, so passing an OCIStmt* where an OCIError* is expected fails to
// compile, while the layout stays inside the client library.
typedef struct OCIError OCIError;
typedef struct OCISvcCtx OCISvcCtx;
typedef struct OCIStmt OCIStmt;
typedef struct OCIBind OCIBind;
typedef struct OCIDefine OCIDefine;
typedef struct OCIDescribe OCIDescribe;
typedef struct OCIServer OCIServer;
typedef struct OCISession OCISession;
typedef struct OCITrans OCITrans;
typedef struct OCISnapshot OCISnapshot;
typedef struct OCIResult OCIResult;
typedef struct OCILobLocator OCILobLocator;
typedef struct OCIParam OCIParam;
typedef struct OCIDirPathCtx OCIDirPathCtx;
typedef struct OCIDirPathColArray OCIDirPathColArray;
typedef struct OCIDirPathStream OCIDirPathStream;

// In-bind callback registered through OCIBindDynamic: for row iter and array element index it
// hands the client a data buffer through bufpp, its length through alenp, a piece code from the
// OCI_*_PIECE set and an indicator through indp.
typedef sb4 (*OCICallbackInBind)(dvoid *ictxp, OCIBind *bindp, ub4 iter, ub4 index, dvoid **bufpp,
                                 ub4 *alenp, ub1 *piecep, dvoid **indp);
// Unlike the in-bind form, alenp and rcodep here are pointers to pointers: the callback tells the
// client where to write each returned length and return code instead of supplying the values, so
// those locations have to outlive the callback.
typedef sb4 (*OCICallbackOutBind)(dvoid *octxp, OCIBind *bindp, ub4 iter, ub4 index, dvoid **bufpp,
                                  ub4 **alenp, ub1 *piecep, dvoid **indp, ub2 **rcodep);
// Read callback for OCILobRead's cbfp: it receives each filled chunk as bufp and len, with piece
// saying whether this is the first, a middle or the last chunk.
typedef sb4 (*OCICallbackLobRead)(dvoid *ctxp, const dvoid *bufp, ub4 len, ub1 piece);
// Write callback for OCILobWrite's cbfp: it refills bufp, stores the byte count in *lenp and sets
// *piece, with OCI_LAST_PIECE ending the sequence.
typedef sb4 (*OCICallbackLobWrite)(dvoid *ctxp, dvoid *bufp, ub4 *lenp, ub1 *piece);
// Allocator hooks accepted by OCIInitialize, OCIEnvCreate and OCIEnvNlsCreate; each hook receives
// the ctxp given to that call as its first argument, and passing null hooks leaves memory
// management to the client library.
typedef dvoid *(*OCIMallocFn)(dvoid *ctxp, size_t size);
typedef dvoid *(*OCIReallocFn)(dvoid *ctxp, dvoid *memptr, size_t newsize);
typedef void (*OCIFreeFn)(dvoid *ctxp, dvoid *memptr);

} // extern "C"

// ---- Return codes ---------------------------------------------------------------
constexpr sword OCI_SUCCESS = 0;
// Several non-error codes are positive (OCI_NO_DATA is 100, OCI_NEED_DATA 99), so rc >= 0 is not a
// success test; only OCI_SUCCESS and OCI_SUCCESS_WITH_INFO mean the call completed, and the second
// still leaves diagnostics readable through OCIErrorGet.
constexpr sword OCI_SUCCESS_WITH_INFO = 1;
constexpr sword OCI_RESERVED_FOR_INT_USE = 200;
// OCI_NO_DATA is what OCIStmtFetch returns once the result set is exhausted, so fetch loops treat
// it as the normal end rather than a failure.
constexpr sword OCI_NO_DATA = 100;
// On OCI_ERROR the details sit in the error handle passed to the failing call; OCIErrorGet on that
// handle with record number 1 and OCI_HTYPE_ERROR as its type reads the code and message.
constexpr sword OCI_ERROR = -1;
constexpr sword OCI_INVALID_HANDLE = -2;
constexpr sword OCI_NEED_DATA = 99;
// OCI_STILL_EXECUTING only comes back when the connection runs in non-blocking mode; the caller
// then repeats the same call until some other code appears.
constexpr sword OCI_STILL_EXECUTING = -3123;
// OCI_CONTINUE is the value the bind and LOB callbacks declared above return to let the client go
// on with the operation.
constexpr sword OCI_CONTINUE = -24200;

// ---- Handle types ---------------------------------------------------------------
constexpr ub4 OCI_HTYPE_ENV = 1;
// Handle codes go to OCIHandleAlloc and OCIHandleFree as type and to OCIAttrSet or OCIAttrGet as
// trghndltyp; the code must name the real kind of the handle, so a statement handle allocated with
// OCI_HTYPE_STMT is freed with that same value.
constexpr ub4 OCI_HTYPE_ERROR = 2;
constexpr ub4 OCI_HTYPE_SVCCTX = 3;
constexpr ub4 OCI_HTYPE_STMT = 4;
constexpr ub4 OCI_HTYPE_BIND = 5;
constexpr ub4 OCI_HTYPE_DEFINE = 6;
constexpr ub4 OCI_HTYPE_DESCRIBE = 7;
constexpr ub4 OCI_HTYPE_SERVER = 8;
constexpr ub4 OCI_HTYPE_SESSION = 9;
constexpr ub4 OCI_HTYPE_TRANS = 10;
constexpr ub4 OCI_HTYPE_COMPLEXOBJECT = 11;
constexpr ub4 OCI_HTYPE_SECURITY = 12;
constexpr ub4 OCI_HTYPE_SUBSCRIPTION = 13;
constexpr ub4 OCI_HTYPE_DIRPATH_CTX = 14;
constexpr ub4 OCI_HTYPE_DIRPATH_COLUMN_ARRAY = 15;
constexpr ub4 OCI_HTYPE_DIRPATH_STREAM = 16;
constexpr ub4 OCI_HTYPE_PROC = 17;

// ---- Descriptor types -----------------------------------------------------------
constexpr ub4 OCI_DTYPE_LOB = 50;
// Descriptor codes start at 50, so they never collide with the handle codes 1 to 17 above; they go
// to OCIDescriptorAlloc and OCIDescriptorFree, and OCI_DTYPE_PARAM is also the type given to
// OCIAttrGet when reading a descriptor that OCIParamGet returned.
constexpr ub4 OCI_DTYPE_SNAP = 51;
constexpr ub4 OCI_DTYPE_RSET = 52;
constexpr ub4 OCI_DTYPE_PARAM = 53;
constexpr ub4 OCI_DTYPE_ROWID = 54;
constexpr ub4 OCI_DTYPE_COMPLEXOBJECTCOMP = 55;
constexpr ub4 OCI_DTYPE_FILE = 56;
constexpr ub4 OCI_DTYPE_LOCATOR = 61;
constexpr ub4 OCI_DTYPE_INTERVAL_YM = 62;
constexpr ub4 OCI_DTYPE_INTERVAL_DS = 63;
constexpr ub4 OCI_DTYPE_DATE = 65;
constexpr ub4 OCI_DTYPE_TIMESTAMP = 68;
constexpr ub4 OCI_DTYPE_TIMESTAMP_TZ = 69;
constexpr ub4 OCI_DTYPE_TIMESTAMP_LTZ = 70;

// ---- Attributes -----------------------------------------------------------------
constexpr ub4 OCI_ATTR_FNCODE = 1;
// An attribute number means something only together with the handle type passed beside it:
// OCI_ATTR_FNCODE here and OCI_ATTR_DATA_SIZE below are both 1, one read from a handle, the other
// from a parameter descriptor.
constexpr ub4 OCI_ATTR_OBJECT = 2;
constexpr ub4 OCI_ATTR_NONBLOCKING_MODE = 3;
constexpr ub4 OCI_ATTR_SQLCODE = 4;
constexpr ub4 OCI_ATTR_ENV = 5;
constexpr ub4 OCI_ATTR_SERVER = 6;
constexpr ub4 OCI_ATTR_SESSION = 7;
constexpr ub4 OCI_ATTR_TRANS = 8;
// OCI_ATTR_ROW_COUNT on a statement handle gives the rows processed so far, while
// OCI_ATTR_ROWS_FETCHED further down gives the rows the last fetch call returned, which is how an
// array fetch loop learns how many slots were filled.
constexpr ub4 OCI_ATTR_ROW_COUNT = 9;
constexpr ub4 OCI_ATTR_SQLFNCODE = 10;
constexpr ub4 OCI_ATTR_PREFETCH_ROWS = 11;
constexpr ub4 OCI_ATTR_NESTED_PREFETCH_ROWS = 12;
constexpr ub4 OCI_ATTR_PREFETCH_MEMORY = 13;
constexpr ub4 OCI_ATTR_NESTED_PREFETCH_MEMORY = 14;
constexpr ub4 OCI_ATTR_CHAR_COUNT = 15;
constexpr ub4 OCI_ATTR_PDSCL = 16;
// FSPRECISION and LFPRECISION reuse the numbers of OCI_ATTR_PDSCL and OCI_ATTR_PDPRC, so the same
// id reads a different property depending on the descriptor it is applied to, and a switch cannot
// list an alias and its original as separate cases.
constexpr ub4 OCI_ATTR_FSPRECISION = OCI_ATTR_PDSCL;
constexpr ub4 OCI_ATTR_PDPRC = 17;
constexpr ub4 OCI_ATTR_LFPRECISION = OCI_ATTR_PDPRC;
constexpr ub4 OCI_ATTR_PARAM_COUNT = 18;
constexpr ub4 OCI_ATTR_ROWID = 19;
constexpr ub4 OCI_ATTR_CHARSET = 20;
constexpr ub4 OCI_ATTR_NCHAR = 21;
// User name and password are set as text attributes on the session handle, with their byte lengths
// as size, before OCISessionBegin is called with OCI_CRED_RDBMS.
constexpr ub4 OCI_ATTR_USERNAME = 22;
constexpr ub4 OCI_ATTR_PASSWORD = 23;
// OCI_ATTR_STMT_TYPE yields one of the OCI_STMT_* values below as a ub2, so the destination
// variable must be two bytes wide.
constexpr ub4 OCI_ATTR_STMT_TYPE = 24;
constexpr ub4 OCI_ATTR_INTERNAL_NAME = 25;
constexpr ub4 OCI_ATTR_EXTERNAL_NAME = 26;
constexpr ub4 OCI_ATTR_XID = 27;
constexpr ub4 OCI_ATTR_TRANS_LOCK = 28;
constexpr ub4 OCI_ATTR_TRANS_NAME = 29;
constexpr ub4 OCI_ATTR_HEAPALLOC = 30;
constexpr ub4 OCI_ATTR_CHARSET_ID = 31;
constexpr ub4 OCI_ATTR_CHARSET_FORM = 32;
constexpr ub4 OCI_ATTR_MAXDATA_SIZE = 33;
constexpr ub4 OCI_ATTR_ROWS_RETURNED = 42;
constexpr ub4 OCI_ATTR_LOBEMPTY = 45;
// After a failed prepare or execute, OCI_ATTR_PARSE_ERROR_OFFSET on the statement handle gives the
// position in the statement text where parsing stopped.
constexpr ub4 OCI_ATTR_PARSE_ERROR_OFFSET = 129;
// OCI_ATTR_SERVER_STATUS is read from a server handle and compared with OCI_SERVER_NORMAL or
// OCI_SERVER_NOT_CONNECTED defined just below.
constexpr ub4 OCI_ATTR_SERVER_STATUS = 143;
constexpr ub4 OCI_ATTR_ROWS_FETCHED = 197;

// Attributes of a describe (parameter) descriptor.
constexpr ub4 OCI_ATTR_DATA_SIZE = 1;
// These ids are read with OCIAttrGet from a descriptor obtained by OCIParamGet, passing
// OCI_DTYPE_PARAM as the type; ids 1 to 11 overlap the handle attribute ids above, which works
// only because the type argument differs.
constexpr ub4 OCI_ATTR_DATA_TYPE = 2;
constexpr ub4 OCI_ATTR_DISP_SIZE = 3;
constexpr ub4 OCI_ATTR_NAME = 4;
constexpr ub4 OCI_ATTR_PRECISION = 5;
constexpr ub4 OCI_ATTR_SCALE = 6;
constexpr ub4 OCI_ATTR_IS_NULL = 7;
constexpr ub4 OCI_ATTR_TYPE_NAME = 8;
constexpr ub4 OCI_ATTR_SCHEMA_NAME = 9;
constexpr ub4 OCI_ATTR_SUB_NAME = 10;
constexpr ub4 OCI_ATTR_POSITION = 11;
// CHAR_USED tells whether a column's length was declared in characters, and CHAR_SIZE then gives
// that length in characters, whereas OCI_ATTR_DATA_SIZE gives it in bytes.
constexpr ub4 OCI_ATTR_CHAR_USED = 285;
constexpr ub4 OCI_ATTR_CHAR_SIZE = 286;

// Not connected is zero, so a zero-initialised status variable that OCIAttrGet failed to fill
// still reads as not connected.
constexpr ub4 OCI_SERVER_NOT_CONNECTED = 0x0;
constexpr ub4 OCI_SERVER_NORMAL = 0x1;

// ---- Modes ----------------------------------------------------------------------
constexpr ub4 OCI_DEFAULT = 0x00;
// Environment modes are bit flags ORed into the mode argument of OCIEnvCreate, OCIEnvNlsCreate or
// OCIInitialize: OCI_THREADED | OCI_OBJECT gives 0x03, and OCI_DEFAULT, being zero, sets none and
// also serves as the plain mode for most other calls.
constexpr ub4 OCI_THREADED = 0x01;
constexpr ub4 OCI_OBJECT = 0x02;
constexpr ub4 OCI_EVENTS = 0x04;
constexpr ub4 OCI_SHARED = 0x10;
constexpr ub4 OCI_NO_UCB = 0x40;
constexpr ub4 OCI_NO_MUTEX = 0x80;

// Credentials and session modes.
constexpr ub4 OCI_CRED_RDBMS = 1;
// Credential kinds are a plain enumeration for the credt argument of OCISessionBegin and are not
// ORed together.
constexpr ub4 OCI_CRED_EXT = 2;
constexpr ub4 OCI_CRED_PROXY = 3;
// Session modes are bit flags for OCISessionBegin's mode argument, so OCI_SYSDBA | OCI_PRELIM_AUTH
// gives 0x0A; the same bit values recur in the environment and execute modes, so each set only has
// meaning for its own call.
constexpr ub4 OCI_MIGRATE = 0x01;
constexpr ub4 OCI_SYSDBA = 0x02;
constexpr ub4 OCI_SYSOPER = 0x04;
constexpr ub4 OCI_PRELIM_AUTH = 0x08;

// Execute modes.
constexpr ub4 OCI_BATCH_MODE = 0x01;
// Execute modes are ORed into OCIStmtExecute's mode: OCI_COMMIT_ON_SUCCESS | OCI_BATCH_ERRORS
// gives 0xA0, committing after the array execute while collecting row errors instead of stopping
// at the first one.
constexpr ub4 OCI_EXACT_FETCH = 0x02;
constexpr ub4 OCI_STMT_SCROLLABLE_READONLY = 0x08;
constexpr ub4 OCI_DESCRIBE_ONLY = 0x10;
constexpr ub4 OCI_COMMIT_ON_SUCCESS = 0x20;
constexpr ub4 OCI_NON_BLOCKING = 0x40;
constexpr ub4 OCI_BATCH_ERRORS = 0x80;
constexpr ub4 OCI_PARSE_ONLY = 0x100;

// Bind and define modes.
constexpr ub4 OCI_SB2_IND_PTR = 0x01;
// OCI_DATA_AT_EXEC and OCI_DYNAMIC_FETCH share 0x02 without conflict: the first goes only to
// OCIBindByPos or OCIBindByName, the second only to OCIDefineByPos, so the value is read in the
// context of the call that receives it.
constexpr ub4 OCI_DATA_AT_EXEC = 0x02;
constexpr ub4 OCI_DYNAMIC_FETCH = 0x02;
constexpr ub4 OCI_PIECEWISE = 0x04;

// Statement syntax.
constexpr ub4 OCI_NTV_SYNTAX = 1;
// Syntax codes are a plain enumeration for OCIStmtPrepare's language argument; OCI_NTV_SYNTAX
// follows the syntax of the connected server.
constexpr ub4 OCI_V7_SYNTAX = 2;
constexpr ub4 OCI_V8_SYNTAX = 3;

// Fetch orientation.
constexpr ub2 OCI_FETCH_CURRENT = 0x01;
// Orientations are single bits passed as OCIStmtFetch's ub2 orientation; anything other than
// OCI_FETCH_NEXT needs a statement executed with OCI_STMT_SCROLLABLE_READONLY.
constexpr ub2 OCI_FETCH_NEXT = 0x02;
constexpr ub2 OCI_FETCH_FIRST = 0x04;
constexpr ub2 OCI_FETCH_LAST = 0x08;
constexpr ub2 OCI_FETCH_PRIOR = 0x10;
constexpr ub2 OCI_FETCH_ABSOLUTE = 0x20;
constexpr ub2 OCI_FETCH_RELATIVE = 0x40;

// Piecewise operation.
constexpr ub1 OCI_ONE_PIECE = 0;
// Piece codes go in every ub1 piece parameter: a value handed over in one buffer uses
// OCI_ONE_PIECE, otherwise the sequence is OCI_FIRST_PIECE, any number of OCI_NEXT_PIECE and a
// closing OCI_LAST_PIECE, so a three-chunk LOB write passes 1, 2, 3.
constexpr ub1 OCI_FIRST_PIECE = 1;
constexpr ub1 OCI_NEXT_PIECE = 2;
constexpr ub1 OCI_LAST_PIECE = 3;

// OCIStmtGetPieceInfo reports through in_outp whether the pending piece belongs to an input
// (OCI_PARAM_IN) or an output (OCI_PARAM_OUT) bind.
constexpr ub1 OCI_PARAM_IN = 0x01;
constexpr ub1 OCI_PARAM_OUT = 0x02;

// Statement types.
constexpr ub2 OCI_STMT_UNKNOWN = 0;
// When the type is OCI_STMT_SELECT, OCIStmtExecute is called with iters 0 so rows are left for
// OCIStmtFetch; the other statement types need iters of at least 1.
constexpr ub2 OCI_STMT_SELECT = 1;
constexpr ub2 OCI_STMT_UPDATE = 2;
constexpr ub2 OCI_STMT_DELETE = 3;
constexpr ub2 OCI_STMT_INSERT = 4;
constexpr ub2 OCI_STMT_CREATE = 5;
constexpr ub2 OCI_STMT_DROP = 6;
constexpr ub2 OCI_STMT_ALTER = 7;
constexpr ub2 OCI_STMT_BEGIN = 8;
constexpr ub2 OCI_STMT_DECLARE = 9;

// Transaction flags.
constexpr ub4 OCI_TRANS_NEW = 0x00000001;
// Transaction flags combine separate fields: NEW, JOIN or RESUME in the low bits pick how the
// branch starts, the 0x100 group sets access and isolation, the 0x10000 group sets coupling, and
// OCI_TRANS_NEW | OCI_TRANS_SERIALIZABLE gives 0x401 for OCITransStart.
constexpr ub4 OCI_TRANS_JOIN = 0x00000002;
constexpr ub4 OCI_TRANS_RESUME = 0x00000004;
constexpr ub4 OCI_TRANS_READONLY = 0x00000100;
constexpr ub4 OCI_TRANS_READWRITE = 0x00000200;
constexpr ub4 OCI_TRANS_SERIALIZABLE = 0x00000400;
constexpr ub4 OCI_TRANS_LOOSE = 0x00010000;
constexpr ub4 OCI_TRANS_TIGHT = 0x00020000;
constexpr ub4 OCI_TRANS_TWOPHASE = 0x01000000;

// LOB and file open modes, character set forms.
constexpr ub1 OCI_LOB_READONLY = 1;
// OCILobOpen takes OCI_LOB_READONLY or OCI_LOB_READWRITE as its ub1 mode, while OCILobFileOpen
// takes OCI_FILE_READONLY, which shares the value 1.
constexpr ub1 OCI_LOB_READWRITE = 2;
constexpr ub1 OCI_FILE_READONLY = 1;
// The SQLCS values fill the csfrm argument of OCILobRead and OCILobWrite and the
// OCI_ATTR_CHARSET_FORM attribute: SQLCS_IMPLICIT selects the database character set, SQLCS_NCHAR
// the national one.
constexpr ub1 SQLCS_IMPLICIT = 1;
constexpr ub1 SQLCS_NCHAR = 2;

// Character set ids for OCIEnvNlsCreate.
constexpr ub2 OCI_UTF8ID = 871;
// These ids are meant for the charset and ncharset arguments of OCIEnvNlsCreate and the ub2 csid
// of the LOB read and write calls; passing zero leaves the choice to the client's environment
// settings.
constexpr ub2 OCI_AL32UTF8ID = 873;

// ---- External data types (SQLT) -------------------------------------------------
constexpr ub2 SQLT_CHR = 1;
// SQLT codes are the dty argument of OCIBindByPos, OCIBindByName and OCIDefineByPos and describe
// the layout of the program's buffer, which the client converts to or from the column type;
// value_sz must match that layout.
constexpr ub2 SQLT_NUM = 2;
constexpr ub2 SQLT_INT = 3;
constexpr ub2 SQLT_FLT = 4;
// SQLT_STR is a null-terminated string, so value_sz counts the terminator and binding "abc" takes
// 4 bytes, whereas SQLT_CHR takes its length from alenp and expects no terminator.
constexpr ub2 SQLT_STR = 5;
constexpr ub2 SQLT_VNU = 6;
constexpr ub2 SQLT_PDN = 7;
constexpr ub2 SQLT_LNG = 8;
constexpr ub2 SQLT_VCS = 9;
constexpr ub2 SQLT_NON = 10;
constexpr ub2 SQLT_RID = 11;
constexpr ub2 SQLT_DAT = 12;
constexpr ub2 SQLT_VBI = 15;
constexpr ub2 SQLT_BIN = 23;
constexpr ub2 SQLT_LBI = 24;
constexpr ub2 SQLT_UIN = 68;
constexpr ub2 SQLT_SLS = 91;
constexpr ub2 SQLT_LVC = 94;
constexpr ub2 SQLT_LVB = 95;
constexpr ub2 SQLT_AFC = 96;
constexpr ub2 SQLT_AVC = 97;
constexpr ub2 SQLT_CUR = 102;
constexpr ub2 SQLT_RDD = 104;
constexpr ub2 SQLT_LAB = 105;
constexpr ub2 SQLT_OSL = 106;
constexpr ub2 SQLT_NTY = 108;
constexpr ub2 SQLT_REF = 110;
// LOB columns are defined with SQLT_CLOB or SQLT_BLOB against an OCILobLocator* from
// OCIDescriptorAlloc with OCI_DTYPE_LOB, and SQLT_BFILEE against one from OCI_DTYPE_FILE; the data
// itself then moves through the OCILob calls.
constexpr ub2 SQLT_CLOB = 112;
constexpr ub2 SQLT_BLOB = 113;
constexpr ub2 SQLT_BFILEE = 114;
constexpr ub2 SQLT_CFILEE = 115;
constexpr ub2 SQLT_RSET = 116;
constexpr ub2 SQLT_NCO = 122;
constexpr ub2 SQLT_VST = 155;
constexpr ub2 SQLT_ODT = 156;
constexpr ub2 SQLT_DATE = 184;
constexpr ub2 SQLT_TIME = 185;
constexpr ub2 SQLT_TIME_TZ = 186;
constexpr ub2 SQLT_TIMESTAMP = 187;
constexpr ub2 SQLT_TIMESTAMP_TZ = 188;
constexpr ub2 SQLT_INTERVAL_YM = 189;
constexpr ub2 SQLT_INTERVAL_DS = 190;
constexpr ub2 SQLT_TIMESTAMP_LTZ = 232;
constexpr ub2 SQLT_PNTY = 241;
// SQLT_FILE and SQLT_BFILE both equal SQLT_BFILEE (114) and SQLT_CFILE equals SQLT_CFILEE (115),
// so a switch over dty may name only one spelling of each; listing two gives a duplicate case
// label.
constexpr ub2 SQLT_FILE = SQLT_BFILEE;
constexpr ub2 SQLT_CFILE = SQLT_CFILEE;
constexpr ub2 SQLT_BFILE = SQLT_BFILEE;

// Internal type codes a server's describe reports for date-time and interval columns.
constexpr ub2 OCI_TYPECODE_TIMESTAMP_INTERNAL = 180;
// A describe can report these codes through OCI_ATTR_DATA_TYPE instead of the SQLT date-time
// values, for example 181 for a column later defined as SQLT_TIMESTAMP_TZ (188), so code mapping
// describe types to define types has to translate them first.
constexpr ub2 OCI_TYPECODE_TIMESTAMP_TZ_INTERNAL = 181;
constexpr ub2 OCI_TYPECODE_INTERVAL_YM_INTERNAL = 182;
constexpr ub2 OCI_TYPECODE_INTERVAL_DS_INTERNAL = 183;
constexpr ub2 OCI_TYPECODE_UROWID_INTERNAL = 208;
constexpr ub2 OCI_TYPECODE_TIMESTAMP_LTZ_INTERNAL = 231;

// ---- Entry points ---------------------------------------------------------------
// X(return type, name, parameter list). The order is the binding order of the
// client loader; OCIClientVersion and OCIEnvNlsCreate come last because only
// newer clients have them.
#define VX_OCI_FUNCTIONS(X)                                                                        \
    X(sword, OCIInitialize,                                                                        \
      (ub4 mode, dvoid * ctxp, OCIMallocFn malocfp, OCIReallocFn ralocfp, OCIFreeFn mfreefp))      \
    X(sword, OCIEnvInit, (OCIEnv * *envp, ub4 mode, size_t xtramem_sz, dvoid * *usrmempp))         \
    X(sword, OCIEnvCreate,                                                                         \
      (OCIEnv * *envhpp, ub4 mode, dvoid * ctxp, OCIMallocFn malocfp, OCIReallocFn ralocfp,        \
       OCIFreeFn mfreefp, size_t xtramem_sz, dvoid * *usrmempp))                                   \
    X(sword, OCIHandleAlloc,                                                                       \
      (const dvoid *parenth, dvoid **hndlpp, ub4 type, size_t xtramem_sz, dvoid **usrmempp))       \
    X(sword, OCIHandleFree, (dvoid * hndlp, ub4 type))                                             \
    X(sword, OCIAttrSet,                                                                           \
      (dvoid * trgthndlp, ub4 trghndltyp, dvoid * attributep, ub4 size, ub4 attrtype,              \
       OCIError * errhp))                                                                          \
    X(sword, OCIAttrGet,                                                                           \
      (const dvoid *trgthndlp, ub4 trghndltyp, dvoid *attributep, ub4 *sizep, ub4 attrtype,        \
       OCIError *errhp))                                                                           \
    X(sword, OCIDescriptorAlloc,                                                                   \
      (const dvoid *parenth, dvoid **descpp, ub4 type, size_t xtramem_sz, dvoid **usrmempp))       \
    X(sword, OCIDescriptorFree, (dvoid * descp, ub4 type))                                         \
    X(sword, OCIErrorGet,                                                                          \
      (dvoid * hndlp, ub4 recordno, OraText * sqlstate, sb4 * errcodep, OraText * bufp,            \
       ub4 bufsiz, ub4 type))                                                                      \
    X(sword, OCIServerAttach,                                                                      \
      (OCIServer * srvhp, OCIError * errhp, const OraText *dblink, sb4 dblink_len, ub4 mode))      \
    X(sword, OCIServerDetach, (OCIServer * srvhp, OCIError * errhp, ub4 mode))                     \
    X(sword, OCIServerVersion,                                                                     \
      (dvoid * hndlp, OCIError * errhp, OraText * bufp, ub4 bufsz, ub1 hndltype))                  \
    X(sword, OCIBreak, (dvoid * hndlp, OCIError * errhp))                                          \
    X(sword, OCIReset, (dvoid * hndlp, OCIError * errhp))                                          \
    X(sword, OCISessionBegin,                                                                      \
      (OCISvcCtx * svchp, OCIError * errhp, OCISession * usrhp, ub4 credt, ub4 mode))              \
    X(sword, OCISessionEnd, (OCISvcCtx * svchp, OCIError * errhp, OCISession * usrhp, ub4 mode))   \
    X(sword, OCIPasswordChange,                                                                    \
      (OCISvcCtx * svchp, OCIError * errhp, const OraText *user_name, ub4 usernm_len,              \
       const OraText *opasswd, ub4 opasswd_len, const OraText *npasswd, ub4 npasswd_len,           \
       ub4 mode))                                                                                  \
    X(sword, OCITransStart, (OCISvcCtx * svchp, OCIError * errhp, uword timeout, ub4 flags))       \
    X(sword, OCITransCommit, (OCISvcCtx * svchp, OCIError * errhp, ub4 flags))                     \
    X(sword, OCITransRollback, (OCISvcCtx * svchp, OCIError * errhp, ub4 flags))                   \
    X(sword, OCITransDetach, (OCISvcCtx * svchp, OCIError * errhp, ub4 flags))                     \
    X(sword, OCITransPrepare, (OCISvcCtx * svchp, OCIError * errhp, ub4 flags))                    \
    X(sword, OCITransForget, (OCISvcCtx * svchp, OCIError * errhp, ub4 flags))                     \
    X(sword, OCIStmtPrepare,                                                                       \
      (OCIStmt * stmtp, OCIError * errhp, const OraText *stmt, ub4 stmt_len, ub4 language,         \
       ub4 mode))                                                                                  \
    X(sword, OCIStmtExecute,                                                                       \
      (OCISvcCtx * svchp, OCIStmt * stmtp, OCIError * errhp, ub4 iters, ub4 rowoff,                \
       const OCISnapshot *snap_in, OCISnapshot *snap_out, ub4 mode))                               \
    X(sword, OCIStmtFetch,                                                                         \
      (OCIStmt * stmtp, OCIError * errhp, ub4 nrows, ub2 orientation, ub4 mode))                   \
    X(sword, OCIStmtGetPieceInfo,                                                                  \
      (OCIStmt * stmtp, OCIError * errhp, dvoid * *hndlpp, ub4 * typep, ub1 * in_outp,             \
       ub4 * iterp, ub4 * idxp, ub1 * piecep))                                                     \
    X(sword, OCIStmtSetPieceInfo,                                                                  \
      (dvoid * hndlp, ub4 type, OCIError * errhp, const dvoid *bufp, ub4 *alenp, ub1 piece,        \
       const dvoid *indp, ub2 *rcodep))                                                            \
    X(sword, OCIParamGet,                                                                          \
      (const dvoid *hndlp, ub4 htype, OCIError *errhp, dvoid **parmdpp, ub4 pos))                  \
    X(sword, OCIResultSetToStmt, (OCIResult * rsetdp, OCIError * errhp))                           \
    X(sword, OCIDefineByPos,                                                                       \
      (OCIStmt * stmtp, OCIDefine * *defnp, OCIError * errhp, ub4 position, dvoid * valuep,        \
       sb4 value_sz, ub2 dty, dvoid * indp, ub2 * rlenp, ub2 * rcodep, ub4 mode))                  \
    X(sword, OCIDefineArrayOfStruct,                                                               \
      (OCIDefine * defnp, OCIError * errhp, ub4 pvskip, ub4 indskip, ub4 rlskip, ub4 rcskip))      \
    X(sword, OCIBindByPos,                                                                         \
      (OCIStmt * stmtp, OCIBind * *bindp, OCIError * errhp, ub4 position, dvoid * valuep,          \
       sb4 value_sz, ub2 dty, dvoid * indp, ub2 * alenp, ub2 * rcodep, ub4 maxarr_len,             \
       ub4 * curelep, ub4 mode))                                                                   \
    X(sword, OCIBindByName,                                                                        \
      (OCIStmt * stmtp, OCIBind * *bindp, OCIError * errhp, const OraText *placeholder,            \
       sb4 placeh_len, dvoid *valuep, sb4 value_sz, ub2 dty, dvoid *indp, ub2 *alenp, ub2 *rcodep, \
       ub4 maxarr_len, ub4 *curelep, ub4 mode))                                                    \
    X(sword, OCIBindDynamic,                                                                       \
      (OCIBind * bindp, OCIError * errhp, dvoid * ictxp, OCICallbackInBind icbfp, dvoid * octxp,   \
       OCICallbackOutBind ocbfp))                                                                  \
    X(sword, OCILobAppend,                                                                         \
      (OCISvcCtx * svchp, OCIError * errhp, OCILobLocator * dst_locp, OCILobLocator * src_locp))   \
    X(sword, OCILobAssign,                                                                         \
      (OCIEnv * envhp, OCIError * errhp, const OCILobLocator *src_locp,                            \
       OCILobLocator **dst_locpp))                                                                 \
    X(sword, OCILobCopy,                                                                           \
      (OCISvcCtx * svchp, OCIError * errhp, OCILobLocator * dst_locp, OCILobLocator * src_locp,    \
       ub4 amount, ub4 dst_offset, ub4 src_offset))                                                \
    X(sword, OCILobEnableBuffering, (OCISvcCtx * svchp, OCIError * errhp, OCILobLocator * locp))   \
    X(sword, OCILobDisableBuffering, (OCISvcCtx * svchp, OCIError * errhp, OCILobLocator * locp))  \
    X(sword, OCILobErase,                                                                          \
      (OCISvcCtx * svchp, OCIError * errhp, OCILobLocator * locp, ub4 * amount, ub4 offset))       \
    X(sword, OCILobFileExists,                                                                     \
      (OCISvcCtx * svchp, OCIError * errhp, OCILobLocator * filep, boolean * flag))                \
    X(sword, OCILobFileGetName,                                                                    \
      (OCIEnv * envhp, OCIError * errhp, const OCILobLocator *filep, OraText *dir_alias,           \
       ub2 *d_length, OraText *filename, ub2 *f_length))                                           \
    X(sword, OCILobFileSetName,                                                                    \
      (OCIEnv * envhp, OCIError * errhp, OCILobLocator * *filepp, const OraText *dir_alias,        \
       ub2 d_length, const OraText *filename, ub2 f_length))                                       \
    X(sword, OCILobFlushBuffer,                                                                    \
      (OCISvcCtx * svchp, OCIError * errhp, OCILobLocator * locp, ub4 flag))                       \
    X(sword, OCILobGetLength,                                                                      \
      (OCISvcCtx * svchp, OCIError * errhp, OCILobLocator * locp, ub4 * lenp))                     \
    X(sword, OCILobLoadFromFile,                                                                   \
      (OCISvcCtx * svchp, OCIError * errhp, OCILobLocator * dst_locp, OCILobLocator * src_filep,   \
       ub4 amount, ub4 dst_offset, ub4 src_offset))                                                \
    X(sword, OCILobLocatorIsInit,                                                                  \
      (OCIEnv * envhp, OCIError * errhp, const OCILobLocator *locp, boolean *is_initialized))      \
    X(sword, OCILobRead,                                                                           \
      (OCISvcCtx * svchp, OCIError * errhp, OCILobLocator * locp, ub4 * amtp, ub4 offset,          \
       dvoid * bufp, ub4 bufl, dvoid * ctxp, OCICallbackLobRead cbfp, ub2 csid, ub1 csfrm))        \
    X(sword, OCILobTrim, (OCISvcCtx * svchp, OCIError * errhp, OCILobLocator * locp, ub4 newlen))  \
    X(sword, OCILobWrite,                                                                          \
      (OCISvcCtx * svchp, OCIError * errhp, OCILobLocator * locp, ub4 * amtp, ub4 offset,          \
       dvoid * bufp, ub4 buflen, ub1 piece, dvoid * ctxp, OCICallbackLobWrite cbfp, ub2 csid,      \
       ub1 csfrm))                                                                                 \
    X(sword, OCILobFileClose, (OCISvcCtx * svchp, OCIError * errhp, OCILobLocator * filep))        \
    X(sword, OCILobFileIsOpen,                                                                     \
      (OCISvcCtx * svchp, OCIError * errhp, OCILobLocator * filep, boolean * flag))                \
    X(sword, OCILobFileOpen,                                                                       \
      (OCISvcCtx * svchp, OCIError * errhp, OCILobLocator * filep, ub1 mode))                      \
    X(sword, OCILobClose, (OCISvcCtx * svchp, OCIError * errhp, OCILobLocator * locp))             \
    X(sword, OCILobIsOpen,                                                                         \
      (OCISvcCtx * svchp, OCIError * errhp, OCILobLocator * locp, boolean * flag))                 \
    X(sword, OCILobOpen, (OCISvcCtx * svchp, OCIError * errhp, OCILobLocator * locp, ub1 mode))    \
    X(sword, OCIDescribeAny,                                                                       \
      (OCISvcCtx * svchp, OCIError * errhp, dvoid * objptr, ub4 objnm_len, ub1 objptr_typ,         \
       ub1 info_level, ub1 objtyp, OCIDescribe * dschp))                                           \
    X(sword, OCIDirPathAbort, (OCIDirPathCtx * dpctx, OCIError * errhp))                           \
    X(sword, OCIDirPathDataSave, (OCIDirPathCtx * dpctx, OCIError * errhp, ub4 action))            \
    X(sword, OCIDirPathFinish, (OCIDirPathCtx * dpctx, OCIError * errhp))                          \
    X(sword, OCIDirPathFlushRow, (OCIDirPathCtx * dpctx, OCIError * errhp))                        \
    X(sword, OCIDirPathPrepare, (OCIDirPathCtx * dpctx, OCISvcCtx * svchp, OCIError * errhp))      \
    X(sword, OCIDirPathLoadStream,                                                                 \
      (OCIDirPathCtx * dpctx, OCIDirPathStream * dpstr, OCIError * errhp))                         \
    X(sword, OCIDirPathColArrayEntryGet,                                                           \
      (OCIDirPathColArray * dpca, OCIError * errhp, ub4 rownum, ub2 colIdx, ub1 * *cvalpp,         \
       ub4 * clenp, ub1 * cflgp))                                                                  \
    X(sword, OCIDirPathColArrayEntrySet,                                                           \
      (OCIDirPathColArray * dpca, OCIError * errhp, ub4 rownum, ub2 colIdx, ub1 * cvalp, ub4 clen, \
       ub1 cflg))                                                                                  \
    X(sword, OCIDirPathColArrayRowGet,                                                             \
      (OCIDirPathColArray * dpca, OCIError * errhp, ub4 rownum, ub1 * **cvalppp, ub4 * *clenpp,    \
       ub1 * *cflgpp))                                                                             \
    X(sword, OCIDirPathColArrayReset, (OCIDirPathColArray * dpca, OCIError * errhp))               \
    X(sword, OCIDirPathColArrayToStream,                                                           \
      (OCIDirPathColArray * dpca, OCIDirPathCtx * dpctx, OCIDirPathStream * dpstr,                 \
       OCIError * errhp, ub4 rowcnt, ub4 rowoff))                                                  \
    X(sword, OCIDirPathStreamReset, (OCIDirPathStream * dpstr, OCIError * errhp))                  \
    X(sword, OCIDirPathStreamToStream,                                                             \
      (OCIDirPathStream * istr, OCIDirPathStream * ostr, OCIDirPathCtx * dpctx, OCIError * errhp,  \
       ub4 mode))                                                                                  \
    X(sword, OCIEnvNlsCreate,                                                                      \
      (OCIEnv * *envhpp, ub4 mode, dvoid * ctxp, OCIMallocFn malocfp, OCIReallocFn ralocfp,        \
       OCIFreeFn mfreefp, size_t xtramem_sz, dvoid * *usrmempp, ub2 charset, ub2 ncharset))        \
    X(void, OCIClientVersion,                                                                      \
      (sword * major, sword * minor, sword * update, sword * patch, sword * port_update))

// Function-pointer types for run-time binding: PFN_OCIStmtPrepare and so on.
#define VX_OCI_TYPEDEF(ret, name, args) typedef ret(*PFN_##name) args;
extern "C" {
// Each X(ret, name, args) becomes typedef ret(*PFN_name) args;, so the OCIBreak entry yields
// PFN_OCIBreak taking (dvoid * hndlp, OCIError * errhp); the parameter list carries its own
// parentheses because it is pasted unchanged, and the extern "C" block gives the pointer types C
// language linkage to match the functions stored in them. Adding an entry to the list adds its
// typedef and, with VX_OCI_PROTOTYPES, its prototype.
VX_OCI_FUNCTIONS(VX_OCI_TYPEDEF)
}
#undef VX_OCI_TYPEDEF

#ifdef VX_OCI_PROTOTYPES
// The default-visibility attribute, a GCC and Clang extension, keeps each declared entry point
// exported from a shared object even when the build hides symbols by default, so a run-time lookup
// by name can find it.
#define VX_OCI_PROTO(ret, name, args) __attribute__((visibility("default"))) ret name args;
extern "C" {
// With VX_OCI_PROTOTYPES defined before inclusion, this adds real declarations such as sword
// OCIStmtPrepare(...); because they expand from the same list as the PFN types, &OCIStmtPrepare
// converts to PFN_OCIStmtPrepare without a cast.
VX_OCI_FUNCTIONS(VX_OCI_PROTO)
}
#undef VX_OCI_PROTO
#endif
