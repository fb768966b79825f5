CREATE TABLE EMPLOYEES
(
    EMPLOYEE_ID                    NUMBER(6,0),
    FIRST_NAME                     VARCHAR2(20),
    LAST_NAME                      VARCHAR2(25),
    EMAIL                          VARCHAR2(25),
    PHONE_NUMBER                   VARCHAR2(20),
    HIRE_DATE                      DATE,
    JOB_ID                         VARCHAR2(10),
    SALARY                         NUMBER(8,2),
    COMMISSION_PCT                 NUMBER(2,2),
    MANAGER_ID                     NUMBER(6,0),
    DEPARTMENT_ID                  NUMBER(4,0),
    CONSTRAINT EMP_DEPT_FK FOREIGN KEY (DEPARTMENT_ID) REFERENCES DEPARTMENTS (DEPARTMENT_ID),
    CONSTRAINT EMP_EMAIL_NN CHECK ("EMAIL" IS NOT NULL),
    CONSTRAINT EMP_EMAIL_UK UNIQUE (EMAIL) USING INDEX
        PCTFREE 10
        INITRANS 2
        MAXTRANS 255
        TABLESPACE USERS
        STORAGE(INITIAL 64K MINEXTENTS 1 MAXEXTENTS 2147483645 FREELISTS 1 FREELIST GROUPS 1 BUFFER_POOL DEFAULT)
        LOGGING,
    CONSTRAINT EMP_EMP_ID_PK PRIMARY KEY (EMPLOYEE_ID) USING INDEX
        PCTFREE 10
        INITRANS 2
        MAXTRANS 255
        TABLESPACE USERS
        STORAGE(INITIAL 64K MINEXTENTS 1 MAXEXTENTS 2147483645 FREELISTS 1 FREELIST GROUPS 1 BUFFER_POOL DEFAULT)
        LOGGING,
    CONSTRAINT EMP_HIRE_DATE_NN CHECK ("HIRE_DATE" IS NOT NULL),
    CONSTRAINT EMP_JOB_FK FOREIGN KEY (JOB_ID) REFERENCES JOBS (JOB_ID),
    CONSTRAINT EMP_JOB_NN CHECK ("JOB_ID" IS NOT NULL),
    CONSTRAINT EMP_LAST_NAME_NN CHECK ("LAST_NAME" IS NOT NULL),
    CONSTRAINT EMP_MANAGER_FK FOREIGN KEY (MANAGER_ID) REFERENCES EMPLOYEES (EMPLOYEE_ID),
    CONSTRAINT EMP_SALARY_MIN CHECK (salary > 0)
)
PCTFREE 10
PCTUSED 40
MAXTRANS 255
TABLESPACE USERS
STORAGE(INITIAL 64K MINEXTENTS 1 MAXEXTENTS 2147483645 FREELISTS 1 FREELIST GROUPS 1 BUFFER_POOL DEFAULT)
NOCACHE
LOGGING
/
COMMENT ON TABLE EMPLOYEES IS 'employees table. References with departments,
jobs, job_history tables. Contains a self reference.'
/
COMMENT ON COLUMN EMPLOYEES.EMPLOYEE_ID IS 'Primary key of employees table.'
/
COMMENT ON COLUMN EMPLOYEES.FIRST_NAME IS 'First name of the employee. A not null column.'
/
COMMENT ON COLUMN EMPLOYEES.LAST_NAME IS 'Last name of the employee. A not null column.'
/
COMMENT ON COLUMN EMPLOYEES.EMAIL IS 'Email id of the employee'
/
COMMENT ON COLUMN EMPLOYEES.PHONE_NUMBER IS 'Phone number of the employee; includes country code and area code'
/
COMMENT ON COLUMN EMPLOYEES.HIRE_DATE IS 'Date when the employee started on this job. A not null column.'
/
COMMENT ON COLUMN EMPLOYEES.JOB_ID IS 'Current job of the employee; foreign key to job_id column of the 
jobs table. A not null column.'
/
COMMENT ON COLUMN EMPLOYEES.SALARY IS 'Monthly salary of the employee. Must be greater 
than zero (enforced by constraint emp_salary_min)'
/
COMMENT ON COLUMN EMPLOYEES.COMMISSION_PCT IS 'Commission percentage of the employee; Only employees in sales 
department eligible for commission percentage'
/
COMMENT ON COLUMN EMPLOYEES.MANAGER_ID IS 'Manager id of the employee; has same domain as manager_id in 
departments table. Foreign key to employee_id column of employees table. 
(useful for reflexive joins and CONNECT BY query)'
/
COMMENT ON COLUMN EMPLOYEES.DEPARTMENT_ID IS 'Department id where employee works; foreign key to department_id 
column of the departments table'
/
INSERT INTO EMPLOYEES values(100,'Steven','King','SKING','1.515.555.0100',
to_date('2013/06/17 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'AD_PRES',24000,
null,null,90)
/
INSERT INTO EMPLOYEES values(101,'Neena','Yang','NYANG','1.515.555.0101',
to_date('2015/09/21 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'AD_VP',17000,null,
100,90)
/
INSERT INTO EMPLOYEES values(102,'Lex','Garcia','LGARCIA','1.515.555.0102',
to_date('2011/01/13 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'AD_VP',17000,null,
100,90)
/
INSERT INTO EMPLOYEES values(103,'Alexander','James','AJAMES','1.590.555.0103',
to_date('2016/01/03 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'IT_PROG',9000,
null,102,60)
/
INSERT INTO EMPLOYEES values(104,'Bruce','Miller','BMILLER','1.590.555.0104',
to_date('2017/05/21 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'IT_PROG',6000,
null,103,60)
/
INSERT INTO EMPLOYEES values(105,'David','Williams','DWILLIAMS','1.590.555.0105',
to_date('2015/06/25 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'IT_PROG',4800,
null,103,60)
/
INSERT INTO EMPLOYEES values(106,'Valli','Jackson','VJACKSON','1.590.555.0106',
to_date('2016/02/05 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'IT_PROG',4800,
null,103,60)
/
INSERT INTO EMPLOYEES values(107,'Diana','Nguyen','DNGUYEN','1.590.555.0107',
to_date('2017/02/07 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'IT_PROG',4200,
null,103,60)
/
INSERT INTO EMPLOYEES values(108,'Nancy','Gruenberg','NGRUENBE','1.515.555.0108',
to_date('2012/08/17 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'FI_MGR',12008,
null,101,100)
/
INSERT INTO EMPLOYEES values(109,'Daniel','Faviet','DFAVIET','1.515.555.0109',
to_date('2012/08/16 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'FI_ACCOUNT',9000,
null,108,100)
/
INSERT INTO EMPLOYEES values(110,'John','Chen','JCHEN','1.515.555.0110',
to_date('2015/09/28 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'FI_ACCOUNT',8200,
null,108,100)
/
INSERT INTO EMPLOYEES values(111,'Ismael','Sciarra','ISCIARRA','1.515.555.0111',
to_date('2015/09/30 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'FI_ACCOUNT',7700,
null,108,100)
/
INSERT INTO EMPLOYEES values(112,'Jose Manuel','Urman','JMURMAN','1.515.555.0112',
to_date('2016/03/07 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'FI_ACCOUNT',7800,
null,108,100)
/
INSERT INTO EMPLOYEES values(113,'Luis','Popp','LPOPP','1.515.555.0113',
to_date('2017/12/07 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'FI_ACCOUNT',6900,
null,108,100)
/
INSERT INTO EMPLOYEES values(114,'Den','Li','DLI','1.515.555.0114',to_date('2012/12/07 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),
'PU_MAN',11000,null,100,30)
/
INSERT INTO EMPLOYEES values(115,'Alexander','Khoo','AKHOO','1.515.555.0115',
to_date('2013/05/18 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'PU_CLERK',3100,
null,114,30)
/
INSERT INTO EMPLOYEES values(116,'Shelli','Baida','SBAIDA','1.515.555.0116',
to_date('2015/12/24 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'PU_CLERK',2900,
null,114,30)
/
INSERT INTO EMPLOYEES values(117,'Sigal','Tobias','STOBIAS','1.515.555.0117',
to_date('2015/07/24 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'PU_CLERK',2800,
null,114,30)
/
INSERT INTO EMPLOYEES values(118,'Guy','Himuro','GHIMURO','1.515.555.0118',
to_date('2016/11/15 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'PU_CLERK',2600,
null,114,30)
/
INSERT INTO EMPLOYEES values(119,'Karen','Colmenares','KCOLMENA','1.515.555.0119',
to_date('2017/08/10 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'PU_CLERK',2500,
null,114,30)
/
INSERT INTO EMPLOYEES values(120,'Matthew','Weiss','MWEISS','1.650.555.0120',
to_date('2014/07/18 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'ST_MAN',8000,null,
100,50)
/
INSERT INTO EMPLOYEES values(121,'Adam','Fripp','AFRIPP','1.650.555.0121',
to_date('2015/04/10 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'ST_MAN',8200,null,
100,50)
/
INSERT INTO EMPLOYEES values(122,'Payam','Kaufling','PKAUFLIN','1.650.555.0122',
to_date('2013/05/01 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'ST_MAN',7900,null,
100,50)
/
INSERT INTO EMPLOYEES values(123,'Shanta','Vollman','SVOLLMAN','1.650.555.0123',
to_date('2015/10/10 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'ST_MAN',6500,null,
100,50)
/
INSERT INTO EMPLOYEES values(124,'Kevin','Mourgos','KMOURGOS','1.650.555.0124',
to_date('2017/11/16 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'ST_MAN',5800,null,
100,50)
/
INSERT INTO EMPLOYEES values(125,'Julia','Nayer','JNAYER','1.650.555.0125',
to_date('2015/07/16 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'ST_CLERK',3200,
null,120,50)
/
INSERT INTO EMPLOYEES values(126,'Irene','Mikkilineni','IMIKKILI','1.650.555.0126',
to_date('2016/09/28 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'ST_CLERK',2700,
null,120,50)
/
INSERT INTO EMPLOYEES values(127,'James','Landry','JLANDRY','1.650.555.0127',
to_date('2017/01/14 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'ST_CLERK',2400,
null,120,50)
/
INSERT INTO EMPLOYEES values(128,'Steven','Markle','SMARKLE','1.650.555.0128',
to_date('2018/03/08 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'ST_CLERK',2200,
null,120,50)
/
INSERT INTO EMPLOYEES values(129,'Laura','Bissot','LBISSOT','1.650.555.0129',
to_date('2015/08/20 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'ST_CLERK',3300,
null,121,50)
/
INSERT INTO EMPLOYEES values(130,'Mozhe','Atkinson','MATKINSO','1.650.555.0130',
to_date('2015/10/30 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'ST_CLERK',2800,
null,121,50)
/
INSERT INTO EMPLOYEES values(131,'James','Marlow','JAMRLOW','1.650.555.0131',
to_date('2015/02/16 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'ST_CLERK',2500,
null,121,50)
/
INSERT INTO EMPLOYEES values(132,'TJ','Olson','TJOLSON','1.650.555.0132',
to_date('2017/04/10 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'ST_CLERK',2100,
null,121,50)
/
INSERT INTO EMPLOYEES values(133,'Jason','Mallin','JMALLIN','1.650.555.0133',
to_date('2014/06/14 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'ST_CLERK',3300,
null,122,50)
/
INSERT INTO EMPLOYEES values(134,'Michael','Rogers','MROGERS','1.650.555.0134',
to_date('2016/08/26 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'ST_CLERK',2900,
null,122,50)
/
INSERT INTO EMPLOYEES values(135,'Ki','Gee','KGEE','1.650.555.0135',to_date('2017/12/12 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),
'ST_CLERK',2400,null,122,50)
/
INSERT INTO EMPLOYEES values(136,'Hazel','Philtanker','HPHILTAN','1.650.555.0136',
to_date('2018/02/06 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'ST_CLERK',2200,
null,122,50)
/
INSERT INTO EMPLOYEES values(137,'Renske','Ladwig','RLADWIG','1.650.555.0137',
to_date('2013/07/14 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'ST_CLERK',3600,
null,123,50)
/
INSERT INTO EMPLOYEES values(138,'Stephen','Stiles','SSTILES','1.650.555.0138',
to_date('2015/10/26 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'ST_CLERK',3200,
null,123,50)
/
INSERT INTO EMPLOYEES values(139,'John','Seo','JSEO','1.650.555.0139',to_date('2016/02/12 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),
'ST_CLERK',2700,null,123,50)
/
INSERT INTO EMPLOYEES values(140,'Joshua','Patel','JPATEL','1.650.555.0140',
to_date('2016/04/06 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'ST_CLERK',2500,
null,123,50)
/
INSERT INTO EMPLOYEES values(141,'Trenna','Rajs','TRAJS','1.650.555.0141',
to_date('2013/10/17 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'ST_CLERK',3500,
null,124,50)
/
INSERT INTO EMPLOYEES values(142,'Curtis','Davies','CDAVIES','1.650.555.0142',
to_date('2015/01/29 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'ST_CLERK',3100,
null,124,50)
/
INSERT INTO EMPLOYEES values(143,'Randall','Matos','RMATOS','1.650.555.0143',
to_date('2016/03/15 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'ST_CLERK',2600,
null,124,50)
/
INSERT INTO EMPLOYEES values(144,'Peter','Vargas','PVARGAS','1.650.555.0144',
to_date('2016/07/09 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'ST_CLERK',2500,
null,124,50)
/
INSERT INTO EMPLOYEES values(145,'John','Singh','JSINGH','44.1632.960000',
to_date('2014/10/01 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_MAN',14000,
0.4,100,80)
/
INSERT INTO EMPLOYEES values(146,'Karen','Partners','KPARTNER','44.1632.960001',
to_date('2015/01/05 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_MAN',13500,
0.3,100,80)
/
INSERT INTO EMPLOYEES values(147,'Alberto','Errazuriz','AERRAZUR','44.1632.960002',
to_date('2015/03/10 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_MAN',12000,
0.3,100,80)
/
INSERT INTO EMPLOYEES values(148,'Gerald','Cambrault','GCAMBRAU','44.1632.960003',
to_date('2017/10/15 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_MAN',11000,
0.3,100,80)
/
INSERT INTO EMPLOYEES values(149,'Eleni','Zlotkey','EZLOTKEY','44.1632.960004',
to_date('2018/01/29 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_MAN',10500,
0.2,100,80)
/
INSERT INTO EMPLOYEES values(150,'Sean','Tucker','STUCKER','44.1632.960005',
to_date('2015/01/30 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',10000,
0.3,145,80)
/
INSERT INTO EMPLOYEES values(151,'David','Bernstein','DBERNSTE','44.1632.960006',
to_date('2015/03/24 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',9500,0.25,
145,80)
/
INSERT INTO EMPLOYEES values(152,'Peter','Hall','PHALL','44.1632.960007',
to_date('2015/08/20 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',9000,0.25,
145,80)
/
INSERT INTO EMPLOYEES values(153,'Christopher','Olsen','COLSEN','44.1632.960008',
to_date('2016/03/30 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',8000,0.2,
145,80)
/
INSERT INTO EMPLOYEES values(154,'Nanette','Cambrault','NCAMBRAU','44.1632.960009',
to_date('2016/12/09 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',7500,0.2,
145,80)
/
INSERT INTO EMPLOYEES values(155,'Oliver','Tuvault','OTUVAULT','44.1632.960010',
to_date('2017/11/23 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',7000,0.15,
145,80)
/
INSERT INTO EMPLOYEES values(156,'Janette','King','JKING','44.1632.960011',
to_date('2014/01/30 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',10000,
0.35,146,80)
/
INSERT INTO EMPLOYEES values(157,'Patrick','Sully','PSULLY','44.1632.960012',
to_date('2014/03/04 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',9500,0.35,
146,80)
/
INSERT INTO EMPLOYEES values(158,'Allan','McEwen','AMCEWEN','44.1632.960013',
to_date('2014/08/01 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',9000,0.35,
146,80)
/
INSERT INTO EMPLOYEES values(159,'Lindsey','Smith','LSMITH','44.1632.960014',
to_date('2015/03/10 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',8000,0.3,
146,80)
/
INSERT INTO EMPLOYEES values(160,'Louise','Doran','LDORAN','44.1632.960015',
to_date('2015/12/15 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',7500,0.3,
146,80)
/
INSERT INTO EMPLOYEES values(161,'Sarath','Sewall','SSEWALL','44.1632.960016',
to_date('2016/11/03 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',7000,0.25,
146,80)
/
INSERT INTO EMPLOYEES values(162,'Clara','Vishney','CVISHNEY','44.1632.960017',
to_date('2015/11/11 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',10500,
0.25,147,80)
/
INSERT INTO EMPLOYEES values(163,'Danielle','Greene','DGREENE','44.1632.960018',
to_date('2017/03/19 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',9500,0.15,
147,80)
/
INSERT INTO EMPLOYEES values(164,'Mattea','Marvins','MMARVINS','44.1632.960019',
to_date('2018/01/24 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',7200,0.1,
147,80)
/
INSERT INTO EMPLOYEES values(165,'David','Lee','DLEE','44.1632.960020',
to_date('2018/02/23 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',6800,0.1,
147,80)
/
INSERT INTO EMPLOYEES values(166,'Sundar','Ande','SANDE','44.1632.960021',
to_date('2018/03/24 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',6400,0.1,
147,80)
/
INSERT INTO EMPLOYEES values(167,'Amit','Banda','ABANDA','44.1632.960022',
to_date('2018/04/21 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',6200,0.1,
147,80)
/
INSERT INTO EMPLOYEES values(168,'Lisa','Ozer','LOZER','44.1632.960023',
to_date('2015/03/11 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',11500,
0.25,148,80)
/
INSERT INTO EMPLOYEES values(169,'Harrison','Bloom','HBLOOM','44.1632.960024',
to_date('2016/03/23 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',10000,
0.2,148,80)
/
INSERT INTO EMPLOYEES values(170,'Tayler','Fox','TFOX','44.1632.960025',
to_date('2016/01/24 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',9600,0.2,
148,80)
/
INSERT INTO EMPLOYEES values(171,'William','Smith','WSMITH','44.1632.960026',
to_date('2017/02/23 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',7400,0.15,
148,80)
/
INSERT INTO EMPLOYEES values(172,'Elizabeth','Bates','EBATES','44.1632.960027',
to_date('2017/03/24 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',7300,0.15,
148,80)
/
INSERT INTO EMPLOYEES values(173,'Sundita','Kumar','SKUMAR','44.1632.960028',
to_date('2018/04/21 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',6100,0.1,
148,80)
/
INSERT INTO EMPLOYEES values(174,'Ellen','Abel','EABEL','44.1632.960029',
to_date('2014/05/11 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',11000,
0.3,149,80)
/
INSERT INTO EMPLOYEES values(175,'Alyssa','Hutton','AHUTTON','44.1632.960030',
to_date('2015/03/19 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',8800,0.25,
149,80)
/
INSERT INTO EMPLOYEES values(176,'Jonathon','Taylor','JTAYLOR','44.1632.960031',
to_date('2016/03/24 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',8600,0.2,
149,80)
/
INSERT INTO EMPLOYEES values(177,'Jack','Livingston','JLIVINGS','44.1632.960032',
to_date('2016/04/23 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',8400,0.2,
149,80)
/
INSERT INTO EMPLOYEES values(178,'Kimberely','Grant','KGRANT','44.1632.960033',
to_date('2017/05/24 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',7000,0.15,
149,null)
/
INSERT INTO EMPLOYEES values(179,'Charles','Johnson','CJOHNSON','44.1632.960034',
to_date('2018/01/04 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SA_REP',6200,0.1,
149,80)
/
INSERT INTO EMPLOYEES values(180,'Winston','Taylor','WTAYLOR','1.650.555.0145',
to_date('2016/01/24 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SH_CLERK',3200,
null,120,50)
/
INSERT INTO EMPLOYEES values(181,'Jean','Fleaur','JFLEAUR','1.650.555.0146',
to_date('2016/02/23 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SH_CLERK',3100,
null,120,50)
/
INSERT INTO EMPLOYEES values(182,'Martha','Sullivan','MSULLIVA','1.650.555.0147',
to_date('2017/06/21 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SH_CLERK',2500,
null,120,50)
/
INSERT INTO EMPLOYEES values(183,'Girard','Geoni','GGEONI','1.650.555.0148',
to_date('2018/02/03 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SH_CLERK',2800,
null,120,50)
/
INSERT INTO EMPLOYEES values(184,'Nandita','Sarchand','NSARCHAN','1.650.555.0149',
to_date('2014/01/27 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SH_CLERK',4200,
null,121,50)
/
INSERT INTO EMPLOYEES values(185,'Alexis','Bull','ABULL','1.650.555.0150',
to_date('2015/02/20 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SH_CLERK',4100,
null,121,50)
/
INSERT INTO EMPLOYEES values(186,'Julia','Dellinger','JDELLING','1.650.555.0151',
to_date('2016/06/24 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SH_CLERK',3400,
null,121,50)
/
INSERT INTO EMPLOYEES values(187,'Anthony','Cabrio','ACABRIO','1.650.555.0152',
to_date('2017/02/07 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SH_CLERK',3000,
null,121,50)
/
INSERT INTO EMPLOYEES values(188,'Kelly','Chung','KCHUNG','1.650.555.0153',
to_date('2015/06/14 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SH_CLERK',3800,
null,122,50)
/
INSERT INTO EMPLOYEES values(189,'Jennifer','Dilly','JDILLY','1.650.555.0154',
to_date('2015/08/13 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SH_CLERK',3600,
null,122,50)
/
INSERT INTO EMPLOYEES values(190,'Timothy','Venzl','TVENZL','1.650.555.0155',
to_date('2016/07/11 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SH_CLERK',2900,
null,122,50)
/
INSERT INTO EMPLOYEES values(191,'Randall','Perkins','RPERKINS','1.650.555.0156',
to_date('2017/12/19 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SH_CLERK',2500,
null,122,50)
/
INSERT INTO EMPLOYEES values(192,'Sarah','Bell','SBELL','1.650.555.0157',
to_date('2014/02/04 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SH_CLERK',4000,
null,123,50)
/
INSERT INTO EMPLOYEES values(193,'Britney','Everett','BEVERETT','1.650.555.0158',
to_date('2015/03/03 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SH_CLERK',3900,
null,123,50)
/
INSERT INTO EMPLOYEES values(194,'Samuel','McLeod','SMCLEOD','1.650.555.0159',
to_date('2016/07/01 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SH_CLERK',3200,
null,123,50)
/
INSERT INTO EMPLOYEES values(195,'Vance','Jones','VJONES','1.650.555.0160',
to_date('2017/03/17 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SH_CLERK',2800,
null,123,50)
/
INSERT INTO EMPLOYEES values(196,'Alana','Walsh','AWALSH','1.650.555.0161',
to_date('2016/04/24 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SH_CLERK',3100,
null,124,50)
/
INSERT INTO EMPLOYEES values(197,'Kevin','Feeney','KFEENEY','1.650.555.0162',
to_date('2016/05/23 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SH_CLERK',3000,
null,124,50)
/
INSERT INTO EMPLOYEES values(198,'Donald','OConnell','DOCONNEL','1.650.555.0163',
to_date('2017/06/21 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SH_CLERK',2600,
null,124,50)
/
INSERT INTO EMPLOYEES values(199,'Douglas','Grant','DGRANT','1.650.555.0164',
to_date('2018/01/13 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'SH_CLERK',2600,
null,124,50)
/
INSERT INTO EMPLOYEES values(200,'Jennifer','Whalen','JWHALEN','1.515.555.0165',
to_date('2013/09/17 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'AD_ASST',4400,
null,101,10)
/
INSERT INTO EMPLOYEES values(201,'Michael','Martinez','MMARTINE','1.515.555.0166',
to_date('2014/02/17 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'MK_MAN',13000,
null,100,20)
/
INSERT INTO EMPLOYEES values(202,'Pat','Davis','PDAVIS','1.603.555.0167',
to_date('2015/08/17 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'MK_REP',6000,null,
201,20)
/
INSERT INTO EMPLOYEES values(203,'Susan','Jacobs','SJACOBS','1.515.555.0168',
to_date('2012/06/07 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'HR_REP',6500,null,
101,40)
/
INSERT INTO EMPLOYEES values(204,'Hermann','Brown','HBROWN','1.515.555.0169',
to_date('2012/06/07 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'PR_REP',10000,
null,101,70)
/
INSERT INTO EMPLOYEES values(205,'Shelley','Higgins','SHIGGINS','1.515.555.0170',
to_date('2012/06/07 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'AC_MGR',12008,
null,101,110)
/
INSERT INTO EMPLOYEES values(206,'William','Gietz','WGIETZ','1.515.555.0171',
to_date('2012/06/07 00:00:00', 'yyyy/MM/dd hh24:mi:ss'),'AC_ACCOUNT',8300,
null,205,110)
/
CREATE INDEX EMP_DEPARTMENT_IX
ON EMPLOYEES
(DEPARTMENT_ID)
PCTFREE 10
INITRANS 2
MAXTRANS 255
TABLESPACE USERS
STORAGE(INITIAL 64K MINEXTENTS 1 MAXEXTENTS 2147483645 FREELISTS 1 FREELIST GROUPS 1 BUFFER_POOL DEFAULT)
LOGGING
/
CREATE INDEX EMP_JOB_IX
ON EMPLOYEES
(JOB_ID)
PCTFREE 10
INITRANS 2
MAXTRANS 255
TABLESPACE USERS
STORAGE(INITIAL 64K MINEXTENTS 1 MAXEXTENTS 2147483645 FREELISTS 1 FREELIST GROUPS 1 BUFFER_POOL DEFAULT)
LOGGING
/
CREATE INDEX EMP_MANAGER_IX
ON EMPLOYEES
(MANAGER_ID)
PCTFREE 10
INITRANS 2
MAXTRANS 255
TABLESPACE USERS
STORAGE(INITIAL 64K MINEXTENTS 1 MAXEXTENTS 2147483645 FREELISTS 1 FREELIST GROUPS 1 BUFFER_POOL DEFAULT)
LOGGING
/
CREATE INDEX EMP_NAME_IX
ON EMPLOYEES
(LAST_NAME, FIRST_NAME)
PCTFREE 10
INITRANS 2
MAXTRANS 255
TABLESPACE USERS
STORAGE(INITIAL 64K MINEXTENTS 1 MAXEXTENTS 2147483645 FREELISTS 1 FREELIST GROUPS 1 BUFFER_POOL DEFAULT)
LOGGING
/
