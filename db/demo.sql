-- A loopback demo for a live database that has no network settings yet: a config row whose
-- upstream address and send port are those of the bundled upstream network peer, one trading
-- bank and one company (the company name in config.OPT, its firm id in the bank row).
--
-- scripts/run loads it with three session variables set before it: @demo_upstream_port (where
-- the peer listens), @demo_recv_port (the server's receive port, which the peer answers to) and
-- @demo_client_port (the client-user link). It is safe to load again: the config row goes in
-- only while table config is empty, and the bank row only together with that config row and
-- while table bank is empty, so an installation's own settings and banks are never touched.
--
-- The demo's config row is known by its sender id and loopback address (scripts/run starts
-- the peer again for it on every run); change either and it is an ordinary config row.
-- The daily close is off ('000000'); the daily open at 08:30 sends the open again.

START TRANSACTION;

INSERT INTO config (SERVERIP, NORVAID, TRANSPORT, RECVPORT, TRANSTIME, RECVTIME, OPT, REGDATE,
                    SERVICEDIV, UP_SERVERIP, UP_TRANSPORT)
  SELECT '127.0.0.1', 'KOVODEMO01', @demo_upstream_port, @demo_recv_port, '083000', '000000',
         'KOVO DEMO', DATE_FORMAT(NOW(), '%Y%m%d'), 'QX2', '127.0.0.1', @demo_client_port
  FROM DUAL
  WHERE NOT EXISTS (SELECT 1 FROM config);

SET @demo_config_added = ROW_COUNT();

INSERT INTO bank (BANKID, MOBANKNO, BankName, FIRMID, REGDATE, TR_GUBUNCODE, RECVID)
  SELECT '20', '11122233344', 'DEMOBANK', 'DEMOFIRM', DATE_FORMAT(NOW(), '%Y%m%d'), 'N',
         'NORVA00020'
  FROM DUAL
  WHERE @demo_config_added = 1 AND NOT EXISTS (SELECT 1 FROM bank);

COMMIT;
