-- Every table of the relay server's database. The same statements create the live database and
-- the database "backup", so no database name appears here. Loaded by scripts/db and by tests.
--
-- Conventions:
-- * latin1 with the binary collation latin1_bin: every cp949 byte is stored and read back as
--   written, two different texts never compare equal, and comparisons ignore trailing blanks
--   (PAD SPACE), so an account stored trimmed matches the blank-filled field of a message.
-- * Table names in lower case. The server runs with lower_case_table_names=1, so statements may
--   spell them in any case (Config, DescAlloc, STARTCMS, ...).
-- * Text columns are VARCHAR at least as wide as the message field or value they carry. Values
--   the server writes after stripping shift codes (names) or from wider sources get the source
--   field's width. Numbers written bare (sequence numbers, counters, layout offsets) are INT.
-- * Columns accept NULL and have no default: a column a statement leaves out reads as NULL,
--   which the answer handlers rely on ("ErrCode is Null").
-- * Statements end with ";" at the end of a line. Comments hold no ";" at a line end.

-- ---------------------------------------------------------------------------------------------
-- Settings and master data
-- ---------------------------------------------------------------------------------------------

-- Network settings of this installation: one row, read at start-up.
CREATE TABLE IF NOT EXISTS `config` (
  `SERVERIP` VARCHAR(100),
  `NORVAID` VARCHAR(10),
  `TRANSPORT` VARCHAR(10),
  `RECVPORT` VARCHAR(10),
  `TRANSTIME` VARCHAR(6),
  `RECVTIME` VARCHAR(6),
  `OPT` VARCHAR(100),
  `REGDATE` VARCHAR(8),
  `SERVICEDIV` VARCHAR(3),
  `UP_SERVERIP` VARCHAR(100),
  `UP_TRANSPORT` VARCHAR(10)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Trading banks: one row per bank and parent account.
CREATE TABLE IF NOT EXISTS `bank` (
  `BANKID` VARCHAR(2),
  `MOBANKNO` VARCHAR(40),
  `BankName` VARCHAR(10),
  `FIRMID` VARCHAR(10),
  `SUMFLAG` VARCHAR(1),
  `REGDATE` VARCHAR(8),
  `SENDNAME` VARCHAR(16),
  `PASSWD` VARCHAR(8),
  `DBLPASSWD` VARCHAR(6),
  `TR_GUBUNCODE` VARCHAR(2),
  `RECVID` VARCHAR(10)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Every bank code with its name.
CREATE TABLE IF NOT EXISTS `allbank` (
  `bankid` VARCHAR(2),
  `bankname` VARCHAR(10)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Failure codes of each bank and their texts.
CREATE TABLE IF NOT EXISTS `error` (
  `BANKID` VARCHAR(2),
  `ERRCODE` VARCHAR(10),
  `ERRCONTENTS` VARCHAR(100)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Operators and client users.
CREATE TABLE IF NOT EXISTS `users` (
  `USERID` VARCHAR(20),
  `PWD` VARCHAR(50),
  `AUTHORCODE` VARCHAR(10),
  `USERNAME` VARCHAR(50),
  `REGDATE` VARCHAR(8)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Authority codes; "3" is the administrator. Read only.
CREATE TABLE IF NOT EXISTS `authority` (
  `AUTHORCODE` VARCHAR(10),
  `AUTHORCONTENTS` VARCHAR(50)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Security cards of each bank. The editor relies on NOT NULL to refuse incomplete rows.
CREATE TABLE IF NOT EXISTS `secucard` (
  `BankId` VARCHAR(2) NOT NULL,
  `No` INT NOT NULL,
  `Code` VARCHAR(4) NOT NULL
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Payees. Column order is fixed: the payee migration inserts without a column list.
CREATE TABLE IF NOT EXISTS `daesang` (
  `NAME` VARCHAR(50),
  `BANKNO` VARCHAR(30),
  `BANKID` VARCHAR(2),
  `RESIDENTNO` VARCHAR(20),
  `TelNo_1` VARCHAR(10),
  `TelNo_2` VARCHAR(10),
  `TelNo_3` VARCHAR(10)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Payees of the previous system, read once by the payee migration.
CREATE TABLE IF NOT EXISTS `daesang_old` (
  `NAME` VARCHAR(50),
  `BankNo` VARCHAR(30),
  `BankId` VARCHAR(2),
  `ReSiDentNo` VARCHAR(20)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Options. Column order is fixed: the start-up seeds insert without a column list.
CREATE TABLE IF NOT EXISTS `opt` (
  -- Option names are found without regard to letter case (a lower-case virtual-account id is
  -- still an option; the server itself tells SMS ids apart by case after reading them).
  `id` VARCHAR(30) COLLATE latin1_general_ci,
  `value` INT,
  `contents` VARCHAR(255)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Field layouts of the client programs' transfer files (general transfers). The server only
-- copies these four tables in backup and restore.
CREATE TABLE IF NOT EXISTS `convertg` (
  `TITLE` VARCHAR(50),
  `BANKIDS` INT,
  `BANKIDN` INT,
  `BANKNOS` INT,
  `BANKNON` INT,
  `MONEYS` INT,
  `MONEYN` INT,
  `CINFOS` INT,
  `CINFON` INT,
  `SNAMES` INT,
  `SNAMEN` INT,
  `GUBUNS` INT,
  `GUBUNN` INT
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- As convertg, for automatic send/receive mode.
CREATE TABLE IF NOT EXISTS `convertg_s` (
  `TITLE` VARCHAR(50),
  `BANKIDS` INT,
  `BANKIDN` INT,
  `BANKNOS` INT,
  `BANKNON` INT,
  `MONEYS` INT,
  `MONEYN` INT,
  `CINFOS` INT,
  `CINFON` INT,
  `SNAMES` INT,
  `SNAMEN` INT,
  `GUBUNS` INT,
  `GUBUNN` INT
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Field layouts of the client programs' liquor-tax transfer files.
CREATE TABLE IF NOT EXISTS `convertj` (
  `TITLE` VARCHAR(50),
  `BANKIDS` INT,
  `BANKIDN` INT,
  `BANKNOS` INT,
  `BANKNON` INT,
  `JUMONEYS` INT,
  `JUMONEYN` INT,
  `BJUMONEYS` INT,
  `BJUMONEYN` INT,
  `MONEYS` INT,
  `MONEYN` INT,
  `SNAMES` INT,
  `SNAMEN` INT,
  `GUBUNS` INT,
  `GUBUNN` INT,
  `JUMINS` INT,
  `JUMINN` INT,
  `CINFOS` INT,
  `CINFON` INT
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- As convertj, for automatic send/receive mode.
CREATE TABLE IF NOT EXISTS `convertj_s` (
  `TITLE` VARCHAR(50),
  `BANKIDS` INT,
  `BANKIDN` INT,
  `BANKNOS` INT,
  `BANKNON` INT,
  `JUMONEYS` INT,
  `JUMONEYN` INT,
  `BJUMONEYS` INT,
  `BJUMONEYN` INT,
  `MONEYS` INT,
  `MONEYN` INT,
  `SNAMES` INT,
  `SNAMEN` INT,
  `GUBUNS` INT,
  `GUBUNN` INT,
  `JUMINS` INT,
  `JUMINN` INT,
  `CINFOS` INT,
  `CINFON` INT
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- ---------------------------------------------------------------------------------------------
-- Counters and daily state
-- ---------------------------------------------------------------------------------------------

-- Highest message number handed out per day. Column order is fixed (the backup copy relies on
-- it). One row per day: when two writers both find no row for today, the second INSERT fails
-- and is retried instead of starting a second counter.
CREATE TABLE IF NOT EXISTS `descalloc` (
  `maxdescno` INT,
  `descdate` VARCHAR(8),
  UNIQUE KEY `descalloc_descdate` (`descdate`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Business-open state per bank, firm and day ('Y' open, 'N' not open, 'E' failure).
CREATE TABLE IF NOT EXISTS `startcms` (
  `BANKID` VARCHAR(2),
  `FIRMID` VARCHAR(10),
  `SENDID` VARCHAR(10),
  `RECVID` VARCHAR(10),
  `RECEIVEDATE` VARCHAR(8),
  `RECEIVETIME` VARCHAR(6),
  `OPENSTAT` VARCHAR(1),
  KEY `startcms_bank_firm_date` (`BANKID`, `FIRMID`, `RECEIVEDATE`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- ---------------------------------------------------------------------------------------------
-- Request tables. Client programs write a row per request (sr_flag '1'), the server sends it
-- upstream and records the acknowledgement ('2'), a failed send ('3') and the answer ('4').
-- Each begins with the same header columns; a row is found by SendDate and SeqNo.
-- ---------------------------------------------------------------------------------------------

-- General transfers (0100100, 0101100).
CREATE TABLE IF NOT EXISTS `giche` (
  `SendDate` VARCHAR(8),
  `SendTime` VARCHAR(6),
  `Service` VARCHAR(3),
  `SeqNo` INT,
  `SendID` VARCHAR(10),
  `RecvID` VARCHAR(10),
  `FirmID` VARCHAR(10),
  `BankID` VARCHAR(2),
  `USERID` VARCHAR(20),
  `SendFlag` VARCHAR(1),
  `ErrCode` VARCHAR(4),
  `Dummy` VARCHAR(36),
  `sr_flag` VARCHAR(1),
  `COMMON_DUMMY` VARCHAR(31),
  `up_gubuncode` VARCHAR(7),
  `ReceiveDate` VARCHAR(8),
  `ReceiveTime` VARCHAR(6),
  `CFMID` VARCHAR(20),
  `MoBankNo` VARCHAR(15),
  `PassWd` VARCHAR(8),
  `Boki` VARCHAR(6),
  `Gubun` VARCHAR(2),
  `Price` VARCHAR(13),
  `Sign` VARCHAR(1),
  `Remain` VARCHAR(13),
  `TRANS_BankID` VARCHAR(2),
  `BankNo` VARCHAR(15),
  `Fee` VARCHAR(9),
  `CmsCode` VARCHAR(16),
  `Name` VARCHAR(16),
  `TaProcNo` VARCHAR(6),
  `TaErrFee` VARCHAR(5),
  `TaErrPrice` VARCHAR(8),
  `TaErrMoney` VARCHAR(9),
  KEY `giche_senddate_seqno` (`SendDate`, `SeqNo`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Liquor-tax collection transfers (0102100).
CREATE TABLE IF NOT EXISTS `cmsjiche102` (
  `SendDate` VARCHAR(8),
  `SendTime` VARCHAR(6),
  `Service` VARCHAR(3),
  `SeqNo` INT,
  `SendID` VARCHAR(10),
  `RecvID` VARCHAR(10),
  `FirmID` VARCHAR(10),
  `BankID` VARCHAR(2),
  `USERID` VARCHAR(20),
  `SendFlag` VARCHAR(1),
  `ErrCode` VARCHAR(4),
  `Dummy` VARCHAR(12),
  `sr_flag` VARCHAR(1),
  `COMMON_DUMMY` VARCHAR(31),
  `up_gubuncode` VARCHAR(7),
  `ReceiveDate` VARCHAR(8),
  `ReceiveTime` VARCHAR(6),
  `CFMID` VARCHAR(20),
  `bankNo` VARCHAR(15),
  `PassWd` VARCHAR(8),
  `Boki` VARCHAR(6),
  `Gubun` VARCHAR(2),
  `Price` VARCHAR(13),
  `Sign` VARCHAR(1),
  `Remain` VARCHAR(13),
  `TRANS_BankID` VARCHAR(2),
  `MoBankNo` VARCHAR(15),
  `Fee` VARCHAR(9),
  `CmsCode` VARCHAR(16),
  `Name` VARCHAR(16),
  `TaProcNo` VARCHAR(12),
  `JuminNo` VARCHAR(13),
  `JuFlag` VARCHAR(1),
  `JuMoney` VARCHAR(13),
  `nonJuMoney` VARCHAR(13),
  KEY `cmsjiche102_senddate_seqno` (`SendDate`, `SeqNo`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Liquor-tax payment transfers (0103100): the two accounts trade places against cmsjiche102.
CREATE TABLE IF NOT EXISTS `cmsjiche103` (
  `SendDate` VARCHAR(8),
  `SendTime` VARCHAR(6),
  `Service` VARCHAR(3),
  `SeqNo` INT,
  `SendID` VARCHAR(10),
  `RecvID` VARCHAR(10),
  `FirmID` VARCHAR(10),
  `BankID` VARCHAR(2),
  `USERID` VARCHAR(20),
  `SendFlag` VARCHAR(1),
  `ErrCode` VARCHAR(4),
  `Dummy` VARCHAR(12),
  `sr_flag` VARCHAR(1),
  `COMMON_DUMMY` VARCHAR(31),
  `up_gubuncode` VARCHAR(7),
  `ReceiveDate` VARCHAR(8),
  `ReceiveTime` VARCHAR(6),
  `CFMID` VARCHAR(20),
  `MoBankNo` VARCHAR(15),
  `PassWd` VARCHAR(8),
  `Boki` VARCHAR(6),
  `Gubun` VARCHAR(2),
  `Price` VARCHAR(13),
  `Sign` VARCHAR(1),
  `Remain` VARCHAR(13),
  `TRANS_BankID` VARCHAR(2),
  `BankNo` VARCHAR(15),
  `Fee` VARCHAR(9),
  `CmsCode` VARCHAR(16),
  `Name` VARCHAR(16),
  `TaProcNo` VARCHAR(12),
  `JuminNo` VARCHAR(13),
  `JuFlag` VARCHAR(1),
  `JuMoney` VARCHAR(13),
  `nonJuMoney` VARCHAR(13),
  KEY `cmsjiche103_senddate_seqno` (`SendDate`, `SeqNo`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Result enquiries of general transfers (0600100).
CREATE TABLE IF NOT EXISTS `icheresult` (
  `SendDate` VARCHAR(8),
  `SendTime` VARCHAR(6),
  `Service` VARCHAR(3),
  `SeqNo` INT,
  `SendID` VARCHAR(10),
  `RecvID` VARCHAR(10),
  `FirmID` VARCHAR(10),
  `BankID` VARCHAR(2),
  `USERID` VARCHAR(20),
  `SendFlag` VARCHAR(1),
  `ErrCode` VARCHAR(4),
  `Dummy` VARCHAR(56),
  `sr_flag` VARCHAR(1),
  `COMMON_DUMMY` VARCHAR(31),
  `up_gubuncode` VARCHAR(7),
  `ReceiveDate` VARCHAR(8),
  `ReceiveTime` VARCHAR(6),
  `ICHE_SendDate` VARCHAR(8),
  `org_seqno` VARCHAR(6),
  `MoBankNo` VARCHAR(15),
  `TRANS_BankID` VARCHAR(2),
  `BankNo` VARCHAR(15),
  `Gubun` VARCHAR(2),
  `Price` VARCHAR(13),
  `ProcTime` VARCHAR(6),
  `Fee` VARCHAR(9),
  `CmsCode` VARCHAR(16),
  `Name` VARCHAR(16),
  `SubSeq` VARCHAR(6),
  `ProcResult` VARCHAR(4),
  `TaProcNo` VARCHAR(6),
  KEY `icheresult_senddate_seqno` (`SendDate`, `SeqNo`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Result enquiries of liquor-tax collection transfers (0601100).
CREATE TABLE IF NOT EXISTS `icheresult_102` (
  `SendDate` VARCHAR(8),
  `SendTime` VARCHAR(6),
  `Service` VARCHAR(3),
  `SeqNo` INT,
  `SendID` VARCHAR(10),
  `RecvID` VARCHAR(10),
  `FirmID` VARCHAR(10),
  `BankID` VARCHAR(2),
  `USERID` VARCHAR(20),
  `SendFlag` VARCHAR(1),
  `ErrCode` VARCHAR(4),
  `Dummy` VARCHAR(100),
  `sr_flag` VARCHAR(1),
  `COMMON_DUMMY` VARCHAR(31),
  `up_gubuncode` VARCHAR(7),
  `ReceiveDate` VARCHAR(8),
  `ReceiveTime` VARCHAR(6),
  `ICHE_SendDate` VARCHAR(8),
  `ORG_SEQNO` VARCHAR(6),
  `BankNo` VARCHAR(15),
  `TRANS_BankID` VARCHAR(2),
  `MoBankNo` VARCHAR(15),
  `Dummy1` VARCHAR(2),
  `Price` VARCHAR(13),
  `ProcTime` VARCHAR(6),
  `Fee` VARCHAR(9),
  `CmsCode` VARCHAR(16),
  `Name` VARCHAR(16),
  `SubSeq` VARCHAR(6),
  `ProcResult` VARCHAR(4),
  `TaProcNo` VARCHAR(12),
  `JuminNo` VARCHAR(13),
  `JuFlag` VARCHAR(1),
  `JuMoney` VARCHAR(13),
  `nonJuMoney` VARCHAR(13),
  `Dummy2` VARCHAR(10),
  KEY `icheresult_102_senddate_seqno` (`SendDate`, `SeqNo`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Result enquiries of liquor-tax payment transfers (0602100).
CREATE TABLE IF NOT EXISTS `icheresult_103` (
  `SendDate` VARCHAR(8),
  `SendTime` VARCHAR(6),
  `Service` VARCHAR(3),
  `SeqNo` INT,
  `SendID` VARCHAR(10),
  `RecvID` VARCHAR(10),
  `FirmID` VARCHAR(10),
  `BankID` VARCHAR(2),
  `USERID` VARCHAR(20),
  `SendFlag` VARCHAR(1),
  `ErrCode` VARCHAR(4),
  `Dummy` VARCHAR(100),
  `sr_flag` VARCHAR(1),
  `COMMON_DUMMY` VARCHAR(31),
  `up_gubuncode` VARCHAR(7),
  `ReceiveDate` VARCHAR(8),
  `ReceiveTime` VARCHAR(6),
  `ICHE_SendDate` VARCHAR(8),
  `ORG_SEQNO` VARCHAR(6),
  `MoBankNo` VARCHAR(15),
  `TRANS_BankID` VARCHAR(2),
  `BankNo` VARCHAR(15),
  `Dummy1` VARCHAR(2),
  `Price` VARCHAR(13),
  `ProcTime` VARCHAR(6),
  `Fee` VARCHAR(9),
  `CmsCode` VARCHAR(16),
  `Name` VARCHAR(16),
  `SubSeq` VARCHAR(6),
  `ProcResult` VARCHAR(4),
  `TaProcNo` VARCHAR(12),
  `JuminNo` VARCHAR(13),
  `JuFlag` VARCHAR(1),
  `JuMoney` VARCHAR(13),
  `nonJuMoney` VARCHAR(13),
  `Dummy2` VARCHAR(10),
  KEY `icheresult_103_senddate_seqno` (`SendDate`, `SeqNo`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Balance enquiries (0600300).
CREATE TABLE IF NOT EXISTS `amt_search` (
  `SendDate` VARCHAR(8),
  `SendTime` VARCHAR(6),
  `Service` VARCHAR(3),
  `SeqNo` INT,
  `SendID` VARCHAR(10),
  `RecvID` VARCHAR(10),
  `FirmID` VARCHAR(10),
  `BankID` VARCHAR(2),
  `USERID` VARCHAR(20),
  `SendFlag` VARCHAR(1),
  `ErrCode` VARCHAR(4),
  `Dummy` VARCHAR(99),
  `sr_flag` VARCHAR(1),
  `COMMON_DUMMY` VARCHAR(31),
  `up_gubuncode` VARCHAR(7),
  `ReceiveDate` VARCHAR(8),
  `ReceiveTime` VARCHAR(6),
  `BankNo` VARCHAR(15),
  `Sign` VARCHAR(1),
  `JanWon` VARCHAR(13),
  `Param1` VARCHAR(13),
  `Param2` VARCHAR(13),
  `Param3` VARCHAR(13),
  `AbleWon` VARCHAR(13),
  KEY `amt_search_senddate_seqno` (`SendDate`, `SeqNo`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Other-bank account-holder name enquiries (0600600). The NotUse columns are never filled.
CREATE TABLE IF NOT EXISTS `ta_name_search` (
  `SendDate` VARCHAR(8),
  `SendTime` VARCHAR(6),
  `Service` VARCHAR(3),
  `SeqNo` INT,
  `SendID` VARCHAR(10),
  `RecvID` VARCHAR(10),
  `FirmID` VARCHAR(10),
  `BankID` VARCHAR(2),
  `USERID` VARCHAR(20),
  `SendFlag` VARCHAR(1),
  `ErrCode` VARCHAR(4),
  `Dummy` VARCHAR(100),
  `sr_flag` VARCHAR(1),
  `COMMON_DUMMY` VARCHAR(31),
  `up_gubuncode` VARCHAR(7),
  `ReceiveDate` VARCHAR(8),
  `ReceiveTime` VARCHAR(6),
  `MoBankNo` VARCHAR(15),
  `MoPassWd` VARCHAR(8),
  `MoBoki` VARCHAR(6),
  `NotUse1` VARCHAR(50),
  `Price` VARCHAR(13),
  `NotUse2` VARCHAR(50),
  `NotUse3` VARCHAR(50),
  `TRANS_BankID` VARCHAR(2),
  `BankNo` VARCHAR(15),
  `Fee` VARCHAR(9),
  `NotUse4` VARCHAR(50),
  `Name` VARCHAR(16),
  `NotUse5` VARCHAR(50),
  `RRNoCheck` VARCHAR(13),
  KEY `ta_name_search_senddate_seqno` (`SendDate`, `SeqNo`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Transaction totals requests (0700100). Counts and sums are kept as text.
CREATE TABLE IF NOT EXISTS `trsum` (
  `SendDate` VARCHAR(8),
  `SendTime` VARCHAR(6),
  `Service` VARCHAR(3),
  `SeqNo` INT,
  `SendID` VARCHAR(10),
  `RecvID` VARCHAR(10),
  `FirmID` VARCHAR(10),
  `BankID` VARCHAR(2),
  `USERID` VARCHAR(20),
  `SendFlag` VARCHAR(1),
  `ErrCode` VARCHAR(4),
  `Dummy` VARCHAR(14),
  `sr_flag` VARCHAR(1),
  `COMMON_DUMMY` VARCHAR(31),
  `up_gubuncode` VARCHAR(7),
  `ReceiveDate` VARCHAR(8),
  `ReceiveTime` VARCHAR(6),
  `MoBankNo` VARCHAR(15),
  `TotalCnt` VARCHAR(6),
  `TotalGum` VARCHAR(13),
  `InOkCnt` VARCHAR(6),
  `InOkGum` VARCHAR(13),
  `InErrCnt` VARCHAR(6),
  `InErrGum` VARCHAR(13),
  `TaOkCnt` VARCHAR(6),
  `TaOkGum` VARCHAR(13),
  `TaErrCnt` VARCHAR(6),
  `TaErrGum` VARCHAR(13),
  `Fee` VARCHAR(9),
  `InSuCnt` VARCHAR(6),
  `InSuGum` VARCHAR(13),
  `InSuErrCnt` VARCHAR(6),
  `InSuErrGum` VARCHAR(13),
  `TrGubun` VARCHAR(2),
  `SelectArea1` VARCHAR(7),
  KEY `trsum_senddate_seqno` (`SendDate`, `SeqNo`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Notice-count enquiries (9000990). The three counts are written as bare numbers.
CREATE TABLE IF NOT EXISTS `tcount_search` (
  `SendDate` VARCHAR(8),
  `SendTime` VARCHAR(6),
  `Service` VARCHAR(3),
  `SeqNo` INT,
  `SendID` VARCHAR(10),
  `RecvID` VARCHAR(10),
  `FirmID` VARCHAR(10),
  `BankID` VARCHAR(2),
  `USERID` VARCHAR(20),
  `SendFlag` VARCHAR(1),
  `ErrCode` VARCHAR(4),
  `Dummy` VARCHAR(100),
  `sr_flag` VARCHAR(1),
  `COMMON_DUMMY` VARCHAR(31),
  `up_gubuncode` VARCHAR(7),
  `ReceiveDate` VARCHAR(8),
  `ReceiveTime` VARCHAR(6),
  `SearchDate` VARCHAR(8),
  `DepositCnt` INT,
  `BGDataCnt` INT,
  `TaErrCnt` INT,
  `Dummy1` VARCHAR(6),
  `Dummy2` VARCHAR(6),
  `Dummy3` VARCHAR(6),
  `Dummy4` VARCHAR(6),
  `Dummy5` VARCHAR(6),
  `Dummy6` VARCHAR(6),
  `Dummy7` VARCHAR(6),
  `Dummy8` VARCHAR(6),
  `Dummy9` VARCHAR(6),
  `Dummy10` VARCHAR(100),
  KEY `tcount_search_senddate_seqno` (`SendDate`, `SeqNo`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- SMS send requests (0900900), written by client programs and by the automatic SMS. RecvName
-- holds a payee name as stored. Message is wider than the 80 bytes sent: a client may store a
-- longer text, which goes out cut.
CREATE TABLE IF NOT EXISTS `sms_trans` (
  `SendDate` VARCHAR(8),
  `SendTime` VARCHAR(6),
  `Service` VARCHAR(3),
  `SeqNo` INT,
  `SendID` VARCHAR(10),
  `RecvID` VARCHAR(10),
  `FirmID` VARCHAR(10),
  `BankID` VARCHAR(2),
  `USERID` VARCHAR(20),
  `SendFlag` VARCHAR(1),
  `ErrCode` VARCHAR(4),
  `Dummy` VARCHAR(34),
  `sr_flag` VARCHAR(1),
  `COMMON_DUMMY` VARCHAR(31),
  `up_gubuncode` VARCHAR(7),
  `ReceiveDate` VARCHAR(8),
  `ReceiveTime` VARCHAR(6),
  `TranSeqNo` INT,
  `RecvName` VARCHAR(50),
  `RecvTelNo` VARCHAR(20),
  `SendTelNo` VARCHAR(20),
  `ReserveDate` VARCHAR(14),
  `Message` VARCHAR(255),
  KEY `sms_trans_senddate_seqno` (`SendDate`, `SeqNo`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Virtual-account transaction totals (0300400), written by the end-of-day job. Counts and sums
-- are text and wider than their fields: a day's sum of amounts may outgrow 13 digits.
CREATE TABLE IF NOT EXISTS `vas_trsum` (
  `SendDate` VARCHAR(8),
  `SendTime` VARCHAR(6),
  `Service` VARCHAR(3),
  `SeqNo` INT,
  `SendID` VARCHAR(10),
  `RecvID` VARCHAR(10),
  `FirmID` VARCHAR(10),
  `BankID` VARCHAR(2),
  `USERID` VARCHAR(20),
  `SendFlag` VARCHAR(1),
  `ErrCode` VARCHAR(4),
  `Dummy` VARCHAR(64),
  `sr_flag` VARCHAR(1),
  `COMMON_DUMMY` VARCHAR(31),
  `up_gubuncode` VARCHAR(7),
  `ReceiveDate` VARCHAR(8),
  `ReceiveTime` VARCHAR(6),
  `TransDate` VARCHAR(8),
  `GiKwanCode` VARCHAR(10),
  `Ibgum_Tot_gun` VARCHAR(20),
  `Ibgum_tot_money` VARCHAR(30),
  `Ibgum_cnl_gun` VARCHAR(20),
  `Ibgum_cnl_money` VARCHAR(30),
  `Chul_tot_gun` VARCHAR(20),
  `Chul_tot_money` VARCHAR(30),
  `Chul_cnl_gun` VARCHAR(20),
  `Chul_cnl_money` VARCHAR(30),
  `Fee_gun` VARCHAR(20),
  `Fee_Money` VARCHAR(30),
  KEY `vas_trsum_senddate_seqno` (`SendDate`, `SeqNo`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Re-requests of a missing deposit notice (0200640), with the notice's columns for the answer.
CREATE TABLE IF NOT EXISTS `deposit_order` (
  `SendDate` VARCHAR(8),
  `SendTime` VARCHAR(6),
  `Service` VARCHAR(3),
  `SeqNo` INT,
  `SendID` VARCHAR(10),
  `RecvID` VARCHAR(10),
  `FirmID` VARCHAR(10),
  `BankID` VARCHAR(2),
  `USERID` VARCHAR(20),
  `SendFlag` VARCHAR(1),
  `ErrCode` VARCHAR(4),
  `Dummy` VARCHAR(19),
  `sr_flag` VARCHAR(1),
  `COMMON_DUMMY` VARCHAR(31),
  `up_gubuncode` VARCHAR(7),
  `ReceiveDate` VARCHAR(8),
  `ReceiveTime` VARCHAR(6),
  `DEPOSIT_SendDate` VARCHAR(8),
  `ORG_SEQNO` VARCHAR(6),
  `MOBANKNO` VARCHAR(15),
  `Gubun` VARCHAR(2),
  `InBankID` VARCHAR(2),
  `Price` VARCHAR(13),
  `Sign` VARCHAR(1),
  `Remain` VARCHAR(13),
  `BrCode` VARCHAR(6),
  `Name` VARCHAR(16),
  `NoteNo` VARCHAR(10),
  `Param1` VARCHAR(13),
  `Param2` VARCHAR(13),
  `Param3` VARCHAR(13),
  `InCode` VARCHAR(16),
  `InTime` VARCHAR(6),
  `InDate` VARCHAR(8),
  KEY `deposit_order_senddate_seqno` (`SendDate`, `SeqNo`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Re-requests of a missing virtual-account deposit notice (0200970).
CREATE TABLE IF NOT EXISTS `v_deposit_order` (
  `SendDate` VARCHAR(8),
  `SendTime` VARCHAR(6),
  `Service` VARCHAR(3),
  `SeqNo` INT,
  `SendID` VARCHAR(10),
  `RecvID` VARCHAR(10),
  `FirmID` VARCHAR(10),
  `BankID` VARCHAR(2),
  `USERID` VARCHAR(20),
  `SendFlag` VARCHAR(1),
  `ErrCode` VARCHAR(4),
  `DUMMY` VARCHAR(30),
  `sr_flag` VARCHAR(1),
  `COMMON_DUMMY` VARCHAR(31),
  `up_gubuncode` VARCHAR(7),
  `ReceiveDate` VARCHAR(8),
  `ReceiveTime` VARCHAR(6),
  `Deposit_SendDate` VARCHAR(8),
  `Org_SeqNo` VARCHAR(6),
  `MOBANKNO` VARCHAR(11),
  `Gubun` VARCHAR(2),
  `InBankID` VARCHAR(2),
  `Price` VARCHAR(13),
  `Sign` VARCHAR(1),
  `Remain` VARCHAR(13),
  `BrCode` VARCHAR(6),
  `Name` VARCHAR(16),
  `JAGI` VARCHAR(13),
  `GAGAE` VARCHAR(13),
  `V_BANKNO` VARCHAR(13),
  `JUMINNO` VARCHAR(13),
  `INTIME` VARCHAR(6),
  `ORG_DATE` VARCHAR(8),
  `ORG_NO` VARCHAR(6),
  KEY `v_deposit_order_senddate_seqno` (`SendDate`, `SeqNo`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Re-requests of a missing held-bill notice (0200650). The two names and the paying branch
-- are stored as the answer gives them, so they are as wide as their message fields.
CREATE TABLE IF NOT EXISTS `draft_order` (
  `SendDate` VARCHAR(8),
  `SendTime` VARCHAR(6),
  `Service` VARCHAR(3),
  `SeqNo` INT,
  `SendID` VARCHAR(10),
  `RecvID` VARCHAR(10),
  `FirmID` VARCHAR(10),
  `BankID` VARCHAR(2),
  `USERID` VARCHAR(20),
  `SendFlag` VARCHAR(1),
  `ErrCode` VARCHAR(4),
  `DUMMY` VARCHAR(7),
  `sr_flag` VARCHAR(1),
  `COMMON_DUMMY` VARCHAR(31),
  `UP_GUBUNCODE` VARCHAR(7),
  `ReceiveDate` VARCHAR(8),
  `ReceiveTime` VARCHAR(6),
  `DRAFT_SENDDATE` VARCHAR(8),
  `ORG_SEQNO` VARCHAR(6),
  `GUBUN` VARCHAR(2),
  `BANKNO` VARCHAR(15),
  `IBGUMCODE` VARCHAR(16),
  `DRAFTNO` VARCHAR(10),
  `DRAFTKIND` VARCHAR(1),
  `DRAFTMONEY` VARCHAR(13),
  `PUB_NAME` VARCHAR(16),
  `DEP_NAME` VARCHAR(16),
  `SUTAK_DATE` VARCHAR(8),
  `MANKI_DATE` VARCHAR(8),
  `PAY_BANKNAME` VARCHAR(8),
  `PAY_DEPARTNAME` VARCHAR(12),
  `DangTa_gubun` VARCHAR(1),
  `GYULJE_BANKNO` VARCHAR(15),
  `TRANS_DEPART` VARCHAR(6),
  `SELECTAREA1` VARCHAR(8),
  `SELECTAREA2` VARCHAR(4),
  KEY `draft_order_senddate_seqno` (`SendDate`, `SeqNo`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Re-requests of a missing other-bank transfer-failure notice (0400640).
CREATE TABLE IF NOT EXISTS `ta_iche_order` (
  `SendDate` VARCHAR(8),
  `SendTime` VARCHAR(6),
  `Service` VARCHAR(3),
  `SeqNo` INT,
  `SendID` VARCHAR(10),
  `RecvID` VARCHAR(10),
  `FirmID` VARCHAR(10),
  `BankID` VARCHAR(2),
  `USERID` VARCHAR(20),
  `SendFlag` VARCHAR(1),
  `ErrCode` VARCHAR(4),
  `Dummy` VARCHAR(50),
  `sr_flag` VARCHAR(1),
  `COMMON_DUMMY` VARCHAR(31),
  `up_gubuncode` VARCHAR(7),
  `ReceiveDate` VARCHAR(8),
  `ReceiveTime` VARCHAR(6),
  `TA_ICHE_SendDate` VARCHAR(8),
  `ORG_SEQNO` VARCHAR(6),
  `BANK_SEQNO` VARCHAR(6),
  `MoBankNo` VARCHAR(15),
  `TRANS_BankID` VARCHAR(2),
  `BankNo` VARCHAR(15),
  `Gubun` VARCHAR(2),
  `Price` VARCHAR(13),
  `ProcTime` VARCHAR(6),
  `Fee` VARCHAR(9),
  `CmsCode` VARCHAR(16),
  `Name` VARCHAR(16),
  `SubSeq` VARCHAR(6),
  `ProcResult` VARCHAR(4),
  `TaProcNo` VARCHAR(6),
  KEY `ta_iche_order_senddate_seqno` (`SendDate`, `SeqNo`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- ---------------------------------------------------------------------------------------------
-- Notice tables. The server writes one row per notice the network sends unasked or delivers
-- again on a re-request; rows are never changed afterwards. Column order is that of the backup
-- copy. ERRCODE, COMMON_DUMMY and UP_GUBUNCODE are left out by some writers and read NULL.
-- A notice is found by bank, notice date and notice number. A notice is stored once: the
-- unique key on bank, firm id, notice date and notice number refuses a second row for a
-- notice delivered again, which the handlers count as stored.
-- ---------------------------------------------------------------------------------------------

-- Deposit transaction notices (0200300). Also summed per firm and day at the close.
CREATE TABLE IF NOT EXISTS `deposit` (
  `SERVICE` VARCHAR(3),
  `SEQNO` INT,
  `SENDID` VARCHAR(10),
  `RECVID` VARCHAR(10),
  `FIRMID` VARCHAR(10),
  `BANKID` VARCHAR(2),
  `SENDFLAG` VARCHAR(1),
  `ERRCODE` VARCHAR(4),
  `DEPOSIT_SENDDATE` VARCHAR(8),
  `ORG_SEQNO` VARCHAR(6),
  `MOBANKNO` VARCHAR(15),
  `GUBUN` VARCHAR(2),
  `INBANKID` VARCHAR(2),
  `PRICE` VARCHAR(13),
  `SIGN` VARCHAR(1),
  `REMAIN` VARCHAR(13),
  `BRCODE` VARCHAR(6),
  `NAME` VARCHAR(16),
  `NOTENO` VARCHAR(10),
  `PARAM1` VARCHAR(13),
  `PARAM2` VARCHAR(13),
  `PARAM3` VARCHAR(13),
  `INCODE` VARCHAR(16),
  `INTIME` VARCHAR(6),
  `INDATE` VARCHAR(8),
  `DUMMY` VARCHAR(19),
  `RECEIVETIME` VARCHAR(6),
  `RECEIVEDATE` VARCHAR(8),
  `COMMON_DUMMY` VARCHAR(31),
  `UP_GUBUNCODE` VARCHAR(7),
  KEY `deposit_bank_date_no` (`BANKID`, `DEPOSIT_SENDDATE`, `ORG_SEQNO`),
  UNIQUE KEY `deposit_notice` (`BANKID`, `FIRMID`, `DEPOSIT_SENDDATE`, `ORG_SEQNO`),
  KEY `deposit_firm_indate` (`FIRMID`, `INDATE`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Virtual-account deposit notices (0200900).
CREATE TABLE IF NOT EXISTS `v_deposit` (
  `SERVICE` VARCHAR(3),
  `SEQNO` INT,
  `SENDID` VARCHAR(10),
  `RECVID` VARCHAR(10),
  `FIRMID` VARCHAR(10),
  `BANKID` VARCHAR(2),
  `SENDFLAG` VARCHAR(1),
  `ERRCODE` VARCHAR(4),
  `DEPOSIT_SENDDATE` VARCHAR(8),
  `ORG_SEQNO` VARCHAR(6),
  `MOBANKNO` VARCHAR(11),
  `GUBUN` VARCHAR(2),
  `INBANKID` VARCHAR(2),
  `PRICE` VARCHAR(13),
  `SIGN` VARCHAR(1),
  `REMAIN` VARCHAR(13),
  `BRCODE` VARCHAR(6),
  `NAME` VARCHAR(16),
  `JAGI` VARCHAR(13),
  `GAGAE` VARCHAR(13),
  `V_BANKNO` VARCHAR(13),
  `JUMINNO` VARCHAR(13),
  `INTIME` VARCHAR(6),
  `ORG_DATE` VARCHAR(8),
  `ORG_NO` VARCHAR(6),
  `DUMMY` VARCHAR(30),
  `RECEIVETIME` VARCHAR(6),
  `RECEIVEDATE` VARCHAR(8),
  `COMMON_DUMMY` VARCHAR(31),
  `up_gubuncode` VARCHAR(7),
  KEY `v_deposit_bank_date_no` (`BANKID`, `DEPOSIT_SENDDATE`, `ORG_SEQNO`),
  UNIQUE KEY `v_deposit_notice` (`BANKID`, `FIRMID`, `DEPOSIT_SENDDATE`, `ORG_SEQNO`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Held-bill notices (0200400). Names and the paying bank are stored without their shift codes
-- and may take the whole message field.
CREATE TABLE IF NOT EXISTS `draft` (
  `SERVICE` VARCHAR(3),
  `SEQNO` INT,
  `SENDID` VARCHAR(10),
  `RECVID` VARCHAR(10),
  `FIRMID` VARCHAR(10),
  `BANKID` VARCHAR(2),
  `SENDFLAG` VARCHAR(1),
  `ERRCODE` VARCHAR(4),
  `DRAFT_SENDDATE` VARCHAR(8),
  `ORG_SEQNO` VARCHAR(6),
  `GUBUN` VARCHAR(2),
  `BANKNO` VARCHAR(15),
  `IBGUMCODE` VARCHAR(16),
  `DRAFTNO` VARCHAR(10),
  `DRAFTKIND` VARCHAR(1),
  `DRAFTMONEY` VARCHAR(13),
  `PUB_NAME` VARCHAR(16),
  `DEP_NAME` VARCHAR(16),
  `SUTAK_DATE` VARCHAR(8),
  `MANKI_DATE` VARCHAR(8),
  `PAY_BANKNAME` VARCHAR(8),
  `PAY_DEPARTNAME` VARCHAR(12),
  `DANGTA_GUBUN` VARCHAR(1),
  `GYULJE_BANKNO` VARCHAR(15),
  `TRANS_DEPART` VARCHAR(6),
  `SELECTAREA1` VARCHAR(8),
  `SELECTAREA2` VARCHAR(4),
  `DUMMY` VARCHAR(7),
  `RECEIVETIME` VARCHAR(6),
  `RECEIVEDATE` VARCHAR(8),
  `COMMON_DUMMY` VARCHAR(31),
  `UP_GUBUNCODE` VARCHAR(7),
  KEY `draft_bank_date_no` (`BANKID`, `DRAFT_SENDDATE`, `ORG_SEQNO`),
  UNIQUE KEY `draft_notice` (`BANKID`, `FIRMID`, `DRAFT_SENDDATE`, `ORG_SEQNO`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;

-- Other-bank transfer-failure notices (0400100). BANK_SEQNO is the notice number, ORG_SEQNO
-- the message number of the failed transfer.
CREATE TABLE IF NOT EXISTS `ta_iche_err` (
  `SERVICE` VARCHAR(3),
  `SEQNO` INT,
  `SENDID` VARCHAR(10),
  `RECVID` VARCHAR(10),
  `FIRMID` VARCHAR(10),
  `BANKID` VARCHAR(2),
  `SENDFLAG` VARCHAR(1),
  `ERRCODE` VARCHAR(4),
  `ERR_SENDDATE` VARCHAR(8),
  `BANK_SEQNO` VARCHAR(6),
  `ORG_SEQNO` VARCHAR(6),
  `MOBANKNO` VARCHAR(15),
  `TRANS_BANKID` VARCHAR(2),
  `BANKNO` VARCHAR(15),
  `GUBUN` VARCHAR(2),
  `PRICE` VARCHAR(13),
  `PROCTIME` VARCHAR(6),
  `FEE` VARCHAR(9),
  `CMSCODE` VARCHAR(16),
  `NAME` VARCHAR(16),
  `SUBSEQ` VARCHAR(6),
  `PROCRESULT` VARCHAR(4),
  `TAPROCNO` VARCHAR(6),
  `DUMMY` VARCHAR(50),
  `RECEIVETIME` VARCHAR(6),
  `RECEIVEDATE` VARCHAR(8),
  `COMMON_DUMMY` VARCHAR(31),
  `UP_GUBUNCODE` VARCHAR(7),
  KEY `ta_iche_err_bank_date_no` (`BANKID`, `ERR_SENDDATE`, `BANK_SEQNO`),
  UNIQUE KEY `ta_iche_err_notice` (`BANKID`, `FIRMID`, `ERR_SENDDATE`, `BANK_SEQNO`)
) ENGINE=InnoDB DEFAULT CHARSET=latin1 COLLATE=latin1_bin;
