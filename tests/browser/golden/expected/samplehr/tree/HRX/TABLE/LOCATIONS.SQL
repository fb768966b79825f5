CREATE TABLE LOCATIONS
(
    LOCATION_ID                    NUMBER(4,0),
    STREET_ADDRESS                 VARCHAR2(40),
    POSTAL_CODE                    VARCHAR2(12),
    CITY                           VARCHAR2(30),
    STATE_PROVINCE                 VARCHAR2(25),
    COUNTRY_ID                     CHAR(2),
    CONSTRAINT LOC_CITY_NN CHECK ("CITY" IS NOT NULL),
    CONSTRAINT LOC_C_ID_FK FOREIGN KEY (COUNTRY_ID) REFERENCES COUNTRIES (COUNTRY_ID),
    CONSTRAINT LOC_ID_PK PRIMARY KEY (LOCATION_ID) USING INDEX
        PCTFREE 10
        INITRANS 2
        MAXTRANS 255
        TABLESPACE USERS
        STORAGE(INITIAL 64K MINEXTENTS 1 MAXEXTENTS 2147483645 FREELISTS 1 FREELIST GROUPS 1 BUFFER_POOL DEFAULT)
        LOGGING
)
PCTFREE 10
PCTUSED 40
MAXTRANS 255
TABLESPACE USERS
STORAGE(INITIAL 64K MINEXTENTS 1 MAXEXTENTS 2147483645 FREELISTS 1 FREELIST GROUPS 1 BUFFER_POOL DEFAULT)
NOCACHE
LOGGING
/
COMMENT ON TABLE LOCATIONS IS 'Locations table that contains specific address of a specific office,
warehouse, and/or production site of a company. Does not store addresses /
locations of customers. references with the departments and countries tables. '
/
COMMENT ON COLUMN LOCATIONS.LOCATION_ID IS 'Primary key of locations table'
/
COMMENT ON COLUMN LOCATIONS.STREET_ADDRESS IS 'Street address of an office, warehouse, or production site of a company.
Contains building number and street name'
/
COMMENT ON COLUMN LOCATIONS.POSTAL_CODE IS 'Postal code of the location of an office, warehouse, or production site 
of a company. '
/
COMMENT ON COLUMN LOCATIONS.CITY IS 'A not null column that shows city where an office, warehouse, or 
production site of a company is located. '
/
COMMENT ON COLUMN LOCATIONS.STATE_PROVINCE IS 'State or Province where an office, warehouse, or production site of a 
company is located.'
/
COMMENT ON COLUMN LOCATIONS.COUNTRY_ID IS 'Country where an office, warehouse, or production site of a company is
located. Foreign key to country_id column of the countries table.'
/
INSERT INTO LOCATIONS values(1000,'1297 Via Cola di Rie','00989','Roma',
null,'IT')
/
INSERT INTO LOCATIONS values(1100,'93091 Calle della Testa','10934','Venice',
null,'IT')
/
INSERT INTO LOCATIONS values(1200,'2017 Shinjuku-ku','1689','Tokyo','Tokyo Prefecture',
'JP')
/
INSERT INTO LOCATIONS values(1300,'9450 Kamiya-cho','6823','Hiroshima',
null,'JP')
/
INSERT INTO LOCATIONS values(1400,'2014 Jabberwocky Rd','26192','Southlake',
'Texas','US')
/
INSERT INTO LOCATIONS values(1500,'2011 Interiors Blvd','99236','South San Francisco',
'California','US')
/
INSERT INTO LOCATIONS values(1600,'2007 Zagora St','50090','South Brunswick',
'New Jersey','US')
/
INSERT INTO LOCATIONS values(1700,'2004 Charade Rd','98199','Seattle','Washington',
'US')
/
INSERT INTO LOCATIONS values(1800,'147 Spadina Ave','M5V 2L7','Toronto',
'Ontario','CA')
/
INSERT INTO LOCATIONS values(1900,'6092 Boxwood St','YSW 9T2','Whitehorse',
'Yukon','CA')
/
INSERT INTO LOCATIONS values(2000,'40-5-12 Laogianggen','190518','Beijing',
null,'CN')
/
INSERT INTO LOCATIONS values(2100,'1298 Vileparle (E)','490231','Bombay',
'Maharashtra','IN')
/
INSERT INTO LOCATIONS values(2200,'12-98 Victoria Street','2901','Sydney',
'New South Wales','AU')
/
INSERT INTO LOCATIONS values(2300,'198 Clementi North','540198','Singapore',
null,'SG')
/
INSERT INTO LOCATIONS values(2400,'8204 Arthur St',null,'London',null,'GB')
/
INSERT INTO LOCATIONS values(2500,'Magdalen Centre, The Oxford Science Park',
'OX9 9ZB','Oxford','Oxford','GB')
/
INSERT INTO LOCATIONS values(2600,'9702 Chester Road','09629850293','Stretford',
'Manchester','GB')
/
INSERT INTO LOCATIONS values(2700,'Schwanthalerstr. 7031','80925','Munich',
'Bavaria','DE')
/
INSERT INTO LOCATIONS values(2800,'Rua Frei Caneca 1360 ','01307-002','Sao Paulo',
'Sao Paulo','BR')
/
INSERT INTO LOCATIONS values(2900,'20 Rue des Corps-Saints','1730','Geneva',
'Geneve','CH')
/
INSERT INTO LOCATIONS values(3000,'Murtenstrasse 921','3095','Bern','BE',
'CH')
/
INSERT INTO LOCATIONS values(3100,'Pieter Breughelstraat 837','3029SK',
'Utrecht','Utrecht','NL')
/
INSERT INTO LOCATIONS values(3200,'Mariano Escobedo 9991','11932','Mexico City',
'Distrito Federal','MX')
/
CREATE INDEX LOC_CITY_IX
ON LOCATIONS
(CITY)
PCTFREE 10
INITRANS 2
MAXTRANS 255
TABLESPACE USERS
STORAGE(INITIAL 64K MINEXTENTS 1 MAXEXTENTS 2147483645 FREELISTS 1 FREELIST GROUPS 1 BUFFER_POOL DEFAULT)
LOGGING
/
CREATE INDEX LOC_COUNTRY_IX
ON LOCATIONS
(COUNTRY_ID)
PCTFREE 10
INITRANS 2
MAXTRANS 255
TABLESPACE USERS
STORAGE(INITIAL 64K MINEXTENTS 1 MAXEXTENTS 2147483645 FREELISTS 1 FREELIST GROUPS 1 BUFFER_POOL DEFAULT)
LOGGING
/
CREATE INDEX LOC_STATE_PROVINCE_IX
ON LOCATIONS
(STATE_PROVINCE)
PCTFREE 10
INITRANS 2
MAXTRANS 255
TABLESPACE USERS
STORAGE(INITIAL 64K MINEXTENTS 1 MAXEXTENTS 2147483645 FREELISTS 1 FREELIST GROUPS 1 BUFFER_POOL DEFAULT)
LOGGING
/
